// The real restore program against the local Firebird server: a nightly run of the real
// console program makes the archive, the live database then loses rows and a table, and
// orv3-restore brings both back into a new database (and the documents into a new
// folder) while the live database stays as it is. Bad input ends with one "error: ..."
// line and leaves nothing behind; "list" shows exactly this system's archives.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "console/test_support.h"
#include "fbaccess/fb_test_server.h"
#include "platform/env.h"
#include "platform/test_env.h"
#include "platform/test_process.h"
#include "platform/test_relay.h"
#include "settings/backup_settings.h"
#include "tests/e2e/e2e_support.h"

namespace orv {
namespace {

namespace fs = std::filesystem;

// Far above what a restore of the sample database takes; a program still running then is
// killed and fails the test.
constexpr std::chrono::minutes kRestoreLimit{5};

struct RestoreRun {
  std::optional<int> exit_code;
  std::string output;
  std::string error;
};

// Python's zipfile writes an archive of the given entries: name, then the file whose
// bytes it holds (empty for an empty entry), then its time "y m d h n".
void WriteZip(const std::string& archive, const std::vector<std::vector<std::string>>& entries) {
  static const char kScript[] = R"(
import sys, zipfile
archive, rest = sys.argv[1], sys.argv[2:]
with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED) as z:
    for i in range(0, len(rest), 3):
        name, source, when = rest[i:i + 3]
        info = zipfile.ZipInfo(name, tuple(int(x) for x in when.split()) + (0,))
        info.compress_type = zipfile.ZIP_DEFLATED
        z.writestr(info, open(source, "rb").read() if source else b"")
)";
  std::vector<std::string> argv = {"python3", "-c", kScript, archive};
  for (const auto& entry : entries) argv.insert(argv.end(), entry.begin(), entry.end());
  int code = -1;
  ASSERT_TRUE(Env::Default()->RunProcess(argv, &code));
  ASSERT_EQ(code, 0) << archive;
}

// Every regular file below folder by its path there, with its bytes.
std::map<std::string, std::string> TreeOf(const std::string& folder) {
  std::map<std::string, std::string> tree;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string relative = fs::relative(entry.path(), folder).string();
    tree[relative + (entry.is_directory() ? "/" : "")] =
        entry.is_directory() ? "" : FileContents(entry.path().string());
  }
  return tree;
}

// What the suite shares: the live database, the program folder with both programs and
// the settings, and the archive a real nightly run wrote, with documents.
struct Shared {
  DisposableDatabase db{"full"};
  ProgramFolder program;
  TempFolder current;
  TempFolder destination;
  std::map<std::string, std::string> documents;  // as TreeOf gives them
  std::string archive;                           // the run's archive, by its path
  // What the run left in the current folder and the server's backup folder.
  std::vector<std::string> current_entries;
  std::vector<std::string> backup_entries;
};

// Where an archive's first entry's data begins: after its local header's 30 bytes, name
// and extra field.
size_t FirstDataOffset(const std::string& archive) {
  auto little16 = [&](size_t at) {
    return static_cast<size_t>(static_cast<unsigned char>(archive[at])) |
           static_cast<size_t>(static_cast<unsigned char>(archive[at + 1])) << 8;
  };
  return 30 + little16(26) + little16(28);
}

// A line of the table of rows: the table's name in a column as wide as the longest name,
// then the live and restored counts right-aligned in twelve places each.
std::string TableRow(const std::string& table, size_t width, const std::string& live,
                     const std::string& restored) {
  auto right = [](const std::string& text) { return std::string(12 - text.size(), ' ') + text; };
  return table + std::string(width - table.size(), ' ') + "  " + right(live) + "  " +
         right(restored) + "\n";
}
Shared* shared = nullptr;

class RestoreE2eTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    shared = new Shared;
    for (const auto& [relative, contents] :
         std::map<std::string, std::string>{{"letter.doc", "Dear Maria,\r\n"},
                                            {"Letters/2024/offer.txt", RandomBytes(70000, 5)},
                                            {"Résumé é.txt", "accented"}}) {
      WriteDocumentBeside(shared->db.path(), relative, contents);
    }
    fs::create_directories(DocumentsBeside(shared->db.path(), "Scans/Empty"));
    shared->documents = TreeOf(DocumentsBeside(shared->db.path()));
    WriteSettings(shared->destination.path(), 3050);
    const ConsoleRun run = RunConsoleProgram(shared->program.path(), shared->current.path());
    ASSERT_EQ(run.exit_code, 0);
    shared->archive = shared->destination / "ORV3BAK1.ZIP";
    ASSERT_TRUE(Env::Default()->FileExists(shared->archive)) << run.output;
    shared->current_entries = EntryNames(shared->current.path());
    shared->backup_entries = EntryNames(shared->program / "backup");
    fs::copy_file(ORV_RESTORE_BINARY, shared->program / "orv3-restore");
  }
  static void TearDownTestSuite() {
    delete shared;
    shared = nullptr;
  }

  void SetUp() override {
    ASSERT_TRUE(shared && Env::Default()->FileExists(shared->archive));
    WriteSettings(shared->destination.path(), 3050);
  }

  static void WriteSettings(const std::string& destination, int port,
                            const std::string& password_file = "") {
    ConsoleSettings settings = CompleteConsoleSettings(shared->db.path(), destination);
    settings[settings_key::kPort] = std::to_string(port);
    settings[settings_key::kDocMan] = "1";
    if (!password_file.empty()) settings[settings_key::kPasswordFile] = password_file;
    ASSERT_TRUE(Env::Default()->WriteFileAtomic(shared->program / kSettingsFileName,
                                                ConsoleSettingsText(settings)));
  }

  // Starts the restore program from the current folder, as an administrator would.
  std::unique_ptr<TestProcess> Start(const std::vector<std::string>& arguments) {
    std::string command = "cd " + ShellQuote(shared->current.path()) + " && LC_ALL=C exec " +
                          ShellQuote(shared->program / "orv3-restore");
    for (const std::string& argument : arguments) command += " " + ShellQuote(argument);
    command += " >" + ShellQuote(outputs_ / "output") + " 2>" + ShellQuote(outputs_ / "error") +
               " </dev/null";
    return std::make_unique<TestProcess>(std::vector<std::string>{"/bin/sh", "-c", command});
  }
  RestoreRun Finish(TestProcess& process) {
    RestoreRun run;
    run.exit_code = process.WaitAtMost(kRestoreLimit);
    EXPECT_TRUE(run.exit_code) << "still running, killed";
    run.output = FileContents(outputs_ / "output");
    run.error = FileContents(outputs_ / "error");
    return run;
  }
  RestoreRun Restore(const std::vector<std::string>& arguments) {
    return Finish(*Start(arguments));
  }

  // What a restore may leave in the program's folders: nothing but what was there.
  void ExpectNothingLeftBehind() {
    EXPECT_EQ(EntryNames(shared->program / "backup"), shared->backup_entries);
    EXPECT_EQ(EntryNames(shared->current.path()), shared->current_entries);
  }

  static int64_t Rows(const std::string& database, const std::string& table) {
    const std::vector<std::string> words =
        IsqlColumn(database, "SELECT COUNT(*) FROM " + table + ";");
    return words.empty() ? -1 : std::stoll(words.back());
  }

  TempFolder outputs_;
  ServerFolder server_;  // where the server may make new databases
  TempFolder inputs_;
};

TEST_F(RestoreE2eTest, BringsBackDeletedRowsADroppedTableAndTheDocuments) {
  const std::string live = shared->db.path();
  const int64_t producers = Rows(live, "PRODUCERS");
  const int64_t buckslips = Rows(live, "BUCKSLIPS");
  ASSERT_EQ(producers, 6);
  ASSERT_GE(buckslips, 2);
  ASSERT_EQ(RunIsql(live,
                    "DELETE FROM PRODUCERS WHERE PK_PRODUCERS <> 'ADMIN'; COMMIT; "
                    "DROP TABLE BUCKSLIPS; COMMIT;")
                .exit_code,
            0);
  ASSERT_EQ(Rows(live, "PRODUCERS"), 1);
  const std::string database = server_ / "restored.fdb";
  const std::string documents = outputs_ / "documents";

  const RestoreRun run = Restore({"restore", "ORV3BAK1.ZIP", database, "--documents", documents});

  EXPECT_EQ(run.exit_code, 0) << run.error;
  EXPECT_EQ(run.error, "");
  EXPECT_EQ(Rows(database, "PRODUCERS"), producers);
  EXPECT_EQ(Rows(database, "BUCKSLIPS"), 2);  // the notice of the run came after its backup
  EXPECT_EQ(Rows(live, "PRODUCERS"), 1);
  EXPECT_EQ(IsqlColumn(live,
                       "SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = "
                       "'BUCKSLIPS';"),
            std::vector<std::string>{"0"});
  for (const std::string& line : std::vector<std::string>{
           "Restored ORV3BAK1.ZIP (backup of ",
           "  " + database + "\nIt is online.",
           TableRow("BUCKSLIPS", 9, "missing", "2"),
           TableRow("PRODUCERS", 9, "1", "6"),
           "Documents: 3 file(s) and 4 folder(s) written into " + documents + ".\n",
           "The live database " + live + " was not changed.",
       }) {
    EXPECT_NE(run.output.find(line), std::string::npos) << line << "\n" << run.output;
  }
  // Progress goes to a terminal only.
  EXPECT_EQ(run.output.find('\r'), std::string::npos);
  EXPECT_EQ(run.output.find("gbak:"), std::string::npos);
  EXPECT_EQ(TreeOf(documents), shared->documents);
  struct stat st;
  ASSERT_EQ(::stat((documents + "/Letters/2024/offer.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat((documents + "/Letters").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ExpectNothingLeftBehind();
  // The new database is the test's to remove.
  EXPECT_EQ(RunIsql(database, "DROP DATABASE;").exit_code, 0);
}

TEST_F(RestoreE2eTest, BadInputEndsWithOneErrorLineAndLeavesNothingBehind) {
  Env* env = Env::Default();
  std::string bytes = FileContents(shared->archive);
  const std::string cut = inputs_.Write("cut.zip", bytes.substr(0, bytes.size() / 2));
  // The backup entry's data begins after its local header (30 bytes and its name): a byte
  // in its middle is flipped.
  std::string flipped_bytes = bytes;
  flipped_bytes[FirstDataOffset(bytes) + 64] ^= 0x10;
  const std::string flipped = inputs_.Write("flipped.zip", flipped_bytes);
  const std::string backup = inputs_.Write("ORVBackup.fbk", "");
  ASSERT_EQ(RunCommand("unzip -p " + ShellQuote(shared->archive) + " ORVBackup.fbk >" +
                       ShellQuote(backup))
                .exit_code,
            0);
  const std::string escaping = inputs_ / "escaping.zip";
  const std::string note = inputs_.Write("note.txt", "planted");
  WriteZip(escaping,
           {{"ORVBackup.fbk", backup, "2026 12 1 2 0"}, {"../../etc/x", note, "2026 12 1 2 0"}});
  const std::string taken = server_.path() + "/taken.fdb";
  ASSERT_TRUE(env->WriteFileAtomic(taken, "precious"));
  const std::string live_link = server_.path() + "/live-link.fdb";
  fs::create_symlink(shared->db.path(), live_link);
  const std::string full = outputs_.Write("full/kept.txt", "kept");
  const std::string fresh = server_ / "fresh.fdb";
  const std::string new_documents = outputs_ / "new-documents";

  const struct {
    std::string what;
    std::vector<std::string> arguments;
    std::string error;  // the whole standard error, or its start when ending is given
    std::string ending = "";
  } cases[] = {
      {"an archive cut short",
       {"restore", cut, fresh},
       "error: the archive " + cut +
           " did not pass verification: no end of central directory record; nothing was done\n"},
      {"a flipped byte in the backup entry",
       {"restore", flipped, fresh, "--documents", new_documents},
       "error: the archive did not pass verification: ORVBackup.fbk: ",
       "; nothing was left behind\n"},
      {"an entry that leaves the documents folder",
       {"restore", escaping, fresh, "--documents", new_documents},
       "error: the archive's entry ../../etc/x would be written outside the documents folder "
       "(it has a \"..\" part); nothing was done\n"},
      {"a database that exists",
       {"restore", "ORV3BAK1.ZIP", taken},
       "error: " + taken +
           " already exists; the restore only creates a new database; nothing "
           "was done\n"},
      {"the live database",
       {"restore", "ORV3BAK1.ZIP", shared->db.path()},
       "error: " + shared->db.path() + " is the live database; nothing was done\n"},
      {"a second name of the live database",
       {"restore", "ORV3BAK1.ZIP", live_link},
       "error: " + live_link + " is the live database; nothing was done\n"},
      {"a documents folder that is not empty",
       {"restore", "ORV3BAK1.ZIP", fresh, "--documents", outputs_ / "full"},
       "error: the documents folder " + outputs_ / "full" + " is not empty; nothing was done\n"},
      {"an archive that is not there",
       {"restore", "ORV3BAK7.ZIP", fresh},
       "error: cannot open the archive ORV3BAK7.ZIP: No such file or directory; nothing was "
       "done\n"},
  };
  const int64_t producers = Rows(shared->db.path(), "PRODUCERS");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const RestoreRun run = Restore(c.arguments);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.output, "");
    if (c.ending.empty()) {
      EXPECT_EQ(run.error, c.error);
    } else {
      EXPECT_TRUE(run.error.starts_with(c.error) && run.error.ends_with(c.ending)) << run.error;
      EXPECT_EQ(std::count(run.error.begin(), run.error.end(), '\n'), 1) << run.error;
    }
    EXPECT_FALSE(env->FileExists(fresh));
    EXPECT_FALSE(env->DirectoryExists(new_documents));
    ExpectNothingLeftBehind();
  }
  // While a nightly run holds the run's lock, a restore does nothing.
  {
    bool busy = false;
    std::unique_ptr<FileLock> lock =
        env->LockFile(shared->program / "ORV_Backup.lock", &busy, nullptr);
    ASSERT_TRUE(lock);
    const RestoreRun run = Restore({"restore", "ORV3BAK1.ZIP", fresh});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.error, "error: a backup run is in progress; nothing was done\n");
    EXPECT_FALSE(env->FileExists(fresh));
  }
  EXPECT_EQ(FileContents(taken), "precious");
  EXPECT_EQ(FileContents(full), "kept");
  EXPECT_EQ(EntryNames(outputs_ / "full"), std::vector<std::string>{"kept.txt"});
  EXPECT_EQ(Rows(shared->db.path(), "PRODUCERS"), producers);
}

// The server stops in the middle of the restore (its connections cut by the relay the
// program reaches it through; the shared server itself goes on): the half-restored
// database goes, and so does the extracted backup file.
TEST_F(RestoreE2eTest, AServerThatStopsMidRestoreLeavesNoHalfRestoredDatabase) {
  // A backup large enough that the server is still restoring it when the relay is cut.
  DisposableDatabase big("full");
  ASSERT_EQ(RunIsql(big.path(),
                    "CREATE TABLE FILLER (ID INTEGER NOT NULL PRIMARY KEY, TEXT VARCHAR(200)); "
                    "COMMIT; SET TERM ^; EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN "
                    "WHILE (I < 400000) DO BEGIN INSERT INTO FILLER VALUES (:I, 'row ' || :I || "
                    "' of the filler table, long enough to take the server a while'); "
                    "I = I + 1; END END^ SET TERM ;^ COMMIT;")
                .exit_code,
            0);
  const std::string backup = inputs_ / "ORVBackup.fbk";
  ASSERT_EQ(
      RunCommand("gbak -b -user SYSDBA -password " + std::string(kSysdbaPassword) + " " +
                 ShellQuote(std::string(kTestServer) + ":" + big.path()) + " " + ShellQuote(backup))
          .exit_code,
      0);
  const std::string archive = inputs_ / "big.zip";
  WriteZip(archive, {{"ORVBackup.fbk", backup, "2026 12 1 2 0"}});
  TestRelay relay(3050);
  WriteSettings(shared->destination.path(), relay.Port());
  const std::string database = server_ / "half.fdb";

  std::unique_ptr<TestProcess> process = Start({"restore", archive, database});
  const auto give_up = std::chrono::steady_clock::now() + kRestoreLimit;
  while (!Env::Default()->FileExists(database) && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(Env::Default()->FileExists(database)) << "the server never began the restore";
  relay.Cut();
  const RestoreRun run = Finish(*process);

  EXPECT_EQ(run.exit_code, 1);
  EXPECT_TRUE(run.error.starts_with("error: the server's restore failed: ") &&
              run.error.ends_with("; nothing was left behind\n"))
      << run.error;
  EXPECT_FALSE(Env::Default()->FileExists(database));
  ExpectNothingLeftBehind();
}

// An encrypted archive of a real run is listed as such, read back and restored with the
// password of the settings' password file; a wrong password and none at all are refused
// with nothing left behind, and the password is never printed.
TEST_F(RestoreE2eTest, AnEncryptedArchiveNeedsThePasswordFile) {
  const std::string password = "Kq7!tide-marker";
  const std::string password_file = shared->program / "archive.pw";
  auto write_password = [&](const std::string& text) {
    ASSERT_TRUE(Env::Default()->WriteFileAtomic(password_file, text + "\n"));
    ASSERT_EQ(::chmod(password_file.c_str(), 0600), 0);
  };
  write_password(password);
  TempFolder destination;
  TempFolder current;
  WriteSettings(destination.path(), 3050, password_file);
  const ConsoleRun console = RunConsoleProgram(shared->program.path(), current.path());
  ASSERT_EQ(console.exit_code, 0);
  const std::string archive = destination / "ORV3BAK1.ZIP";
  ASSERT_TRUE(Env::Default()->FileExists(archive)) << console.output;

  RestoreRun run = Restore({"list", "--verify"});
  EXPECT_EQ(run.exit_code, 0) << run.error;
  EXPECT_TRUE(run.output.starts_with("ORV3BAK1.ZIP  ") &&
              run.output.ends_with(" bytes  encrypted      verified\n"))
      << run.output;
  const std::string database = server_ / "decrypted.fdb";
  run = Restore({"restore", "ORV3BAK1.ZIP", database});
  EXPECT_EQ(run.exit_code, 0) << run.error;
  EXPECT_EQ(Rows(database, "PRODUCERS"), Rows(shared->db.path(), "PRODUCERS"));
  EXPECT_EQ(run.output.find(password), std::string::npos);
  EXPECT_EQ(RunIsql(database, "DROP DATABASE;").exit_code, 0);

  const std::string fresh = server_ / "fresh.fdb";
  const std::string documents = outputs_ / "documents";
  const struct {
    std::string what;
    std::string password_file;  // empty: the settings name none
    std::string error;
  } cases[] = {
      {"a wrong password", password_file,
       "error: the archive did not pass verification: ORVBackup.fbk: the password does not "
       "match; nothing was left behind\n"},
      {"no password", "",
       "error: the archive did not pass verification: ORVBackup.fbk: encrypted, and no "
       "password was given; nothing was left behind\n"},
  };
  write_password("not the password");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteSettings(destination.path(), 3050, c.password_file);
    run = Restore({"restore", "ORV3BAK1.ZIP", fresh, "--documents", documents});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.error, c.error);
    EXPECT_FALSE(Env::Default()->FileExists(fresh));
    EXPECT_FALSE(Env::Default()->DirectoryExists(documents));
    ExpectNothingLeftBehind();
  }
  run = Restore({"list", "--verify"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.output.find("  encrypted      NOT verified: ORVBackup.fbk: encrypted, and no "
                            "password was given\n"),
            std::string::npos)
      << run.output;
  ASSERT_EQ(::unlink(password_file.c_str()), 0);
}

// Exactly this system's names are listed, newest backup first; foreign files, links and
// folders are not; a damaged archive is listed as such and fails --verify.
TEST_F(RestoreE2eTest, ListShowsExactlyThisSystemsArchivesNewestFirst) {
  TempFolder destination;
  const std::string backup = inputs_.Write("ORVBackup.fbk", RandomBytes(100000, 9));
  const std::string document = inputs_.Write("a.txt", "a document");
  const struct {
    std::string name;
    std::string when;
  } archives[] = {
      {"ORV3BAK_20261201_0200.ZIP", "2026 12 1 2 0"},
      {"ORV3BAK2.ZIP", "2026 12 5 2 0"},
      {"ORV3BAK.ZIP", "2026 11 30 2 0"},
      {"ORV3BAK_TEMP.ZIP", "2026 12 6 2 0"},
      {"ORV3BAK_2026.ZIP", "2026 12 6 2 0"},
      {"orv3bak3.zip", "2026 12 6 2 0"},
      {"ORV3BAK02.ZIP", "2026 12 6 2 0"},
  };
  for (const auto& archive : archives) {
    WriteZip(destination / archive.name, {{"ORVBackup.fbk", backup, archive.when},
                                          {"srv/DOCMAN/a.txt", document, archive.when}});
  }
  destination.Write("notes.txt", "not an archive");
  fs::create_symlink(destination / "ORV3BAK2.ZIP", destination / "ORV3BAK4.ZIP");
  fs::create_directory(destination / "ORV3BAK5.ZIP");
  WriteSettings(destination.path(), 3050);
  const std::string size = std::to_string(fs::file_size(destination / "ORV3BAK2.ZIP"));
  auto line = [&](const std::string& name, const std::string& when, const std::string& tail) {
    std::string padded = name + std::string(25 - name.size(), ' ');
    std::string grouped = size;
    for (int at = static_cast<int>(grouped.size()) - 3; at > 0; at -= 3) grouped.insert(at, ",");
    return padded + "  " + when + "  " + grouped + " bytes  not encrypted" + tail + "\n";
  };

  RestoreRun run = Restore({"list"});
  EXPECT_EQ(run.exit_code, 0) << run.error;
  EXPECT_EQ(run.output, line("ORV3BAK2.ZIP", "2026-12-05 02:00", "") +
                            line("ORV3BAK_20261201_0200.ZIP", "2026-12-01 02:00", "") +
                            line("ORV3BAK.ZIP", "2026-11-30 02:00", ""));
  EXPECT_EQ(run.error, "");

  run = Restore({"list", "--verify"});
  EXPECT_EQ(run.exit_code, 0) << run.error;
  EXPECT_EQ(run.output, line("ORV3BAK2.ZIP", "2026-12-05 02:00", "  verified") +
                            line("ORV3BAK_20261201_0200.ZIP", "2026-12-01 02:00", "  verified") +
                            line("ORV3BAK.ZIP", "2026-11-30 02:00", "  verified"));

  // A byte of the backup entry flipped: the listing still reads its directory, the
  // read-back finds it.
  std::string damaged = FileContents(destination / "ORV3BAK.ZIP");
  damaged[FirstDataOffset(damaged) + 500] ^= 0x10;
  destination.Write("ORV3BAK.ZIP", damaged);
  run = Restore({"list", "--verify"});
  EXPECT_EQ(run.exit_code, 1);
  const std::string failed =
      line("ORV3BAK.ZIP", "2026-11-30 02:00", "  NOT verified: ORVBackup.fbk: ");
  EXPECT_NE(run.output.find(failed.substr(0, failed.size() - 1)), std::string::npos) << run.output;
  EXPECT_EQ(run.error,
            "error: 1 archive(s) did not pass verification: ORV3BAK.ZIP; nothing was changed\n");
  ExpectNothingLeftBehind();
}

}  // namespace
}  // namespace orv
