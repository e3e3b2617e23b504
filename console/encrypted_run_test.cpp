// Whole runs in this process against the local Firebird server with "Backup Password
// File": the archive is encrypted, opened by 7z with the password alone, its backup
// restored with gbak; neither the archive nor the staging buffer's swap file holds a
// plain byte of a document or a database row, and the password reaches no file the run
// writes. A password file that is missing, empty or open to others ends the run before
// anything is archived.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "console/archive_restore_test_support.h"
#include "console/run_driver.h"
#include "console/test_support.h"
#include "fbaccess/fb_test_server.h"
#include "platform/env.h"
#include "platform/path.h"
#include "platform/test_env.h"
#include "settings/backup_settings.h"
#include "zip_testing/outside_readers.h"

namespace orv {
namespace {

constexpr char kPassword[] = "Nacht-Sicherung 2026 äöü";
constexpr char kDocumentMarker[] = "DOCUMENT-MARKER-93c1f0";
constexpr char kRowMarker[] = "ROW-MARKER-5e27ab";

struct Outcome {
  std::unique_ptr<RunState> state;
  std::vector<std::string> log;  // lines of the saved log, stamps removed
};

class EncryptedRunTest : public ::testing::Test {
 protected:
  EncryptedRunTest() {
    env_.SetLocalTime(2024, 3, 5, 14, 5, 9, 42);
    env_.locale = LocaleInfo::English();
    env_.executable_path = program_ / "ORV_RoveRurare_Console";
  }

  // A password file in the program folder, root's 0600 unless told otherwise.
  std::string WritePasswordFile(const std::string& contents, mode_t mode = 0600) {
    const std::string path = program_ / "backup.pw";
    EXPECT_TRUE(Env::Default()->WriteFileAtomic(path, contents));
    EXPECT_EQ(::chmod(path.c_str(), mode), 0);
    return path;
  }

  void WriteSettings(const std::string& password_file) {
    ConsoleSettings settings = CompleteConsoleSettings(db_.path(), destination_.path());
    settings[settings_key::kNotifyErrorsOnly] = "1";
    settings[settings_key::kDocMan] = "1";
    settings[settings_key::kPasswordFile] = password_file;
    ASSERT_TRUE(Env::Default()->WriteFileAtomic(program_ / kSettingsFileName,
                                                ConsoleSettingsText(settings)));
  }

  Outcome RunOnce() {
    Outcome outcome;
    outcome.state = std::make_unique<RunState>();
    env_.console.clear();
    EXPECT_EQ(RunToExit([&] { RunUnattendedBackup(*outcome.state); }), 0);
    for (const std::string& line : ReadCrLfLines(cwd_ / LogFileName)) {
      outcome.log.push_back(Unstamped(line));
    }
    return outcome;
  }

  // Every file the run may have written (the log, the status file, the working archive,
  // the destination's archive, the settings file, the server's backup) but the password
  // file itself, whose contents hold text.
  std::vector<std::string> FilesHolding(const std::string& text) {
    std::vector<std::string> holding;
    for (const std::string& folder : {cwd_.folder().path(), destination_.path(), program_.path()}) {
      for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file() || entry.path() == program_ / "backup.pw") continue;
        if (FileContents(entry.path()).find(text) != std::string::npos)
          holding.push_back(entry.path());
      }
    }
    if (env_.console.find(text) != std::string::npos) holding.push_back("the console");
    for (const std::string& line : env_.system_log) {
      if (line.find(text) != std::string::npos) holding.push_back("the system log");
    }
    return holding;
  }

  TestEnv env_;
  DisposableDatabase db_{"full"};
  ProgramFolder program_;
  TempFolder destination_;
  CurrentFolder cwd_;
};

TEST_F(EncryptedRunTest, SevenZipOpensTheArchiveWithThePasswordAndNothingIsLeftInTheClear) {
  const std::string password_file = WritePasswordFile(std::string(kPassword) + "\r\n");
  WriteSettings(password_file);
  const CommandResult row =
      RunIsql(db_.path(), std::string("UPDATE BUCKSLIPS SET REMARKS = '") + kRowMarker +
                              "' WHERE SUBJECT = 'Welcome'; COMMIT;");
  ASSERT_EQ(row.exit_code, 0) << row.output;
  std::string letter_text;
  while (letter_text.size() < 200000) letter_text += "Dear Maria, the offer stands. ";
  letter_text.insert(5000, kDocumentMarker);
  const std::string letter = WriteDocumentBeside(db_.path(), "Letters/offer.txt", letter_text);
  const std::string tiny = WriteDocumentBeside(db_.path(), "tiny.txt", "ok");
  const std::string scan = WriteDocumentBeside(db_.path(), "scan.tif", RandomBytes(10 << 20, 9));

  // The staging buffer's swap file as it stands just before it becomes the archive: the
  // scan makes the archive larger than the buffer's memory, so that pages go there.
  int swap_files_seen = 0;
  std::vector<std::string> swap_markers;
  env_.before_rename = [&](const std::string& from, const std::string&) {
    if (FileNameOf(from).rfind(".VMS", 0) != 0) return;
    ++swap_files_seen;
    const std::string swap = FileContents(from);
    for (const char* marker : {kDocumentMarker, kRowMarker, kPassword}) {
      if (swap.find(marker) != std::string::npos) swap_markers.push_back(marker);
    }
  };

  Outcome outcome = RunOnce();
  env_.before_rename = nullptr;
  ASSERT_FALSE(outcome.state->FailureFlag) << ::testing::PrintToString(outcome.log);
  EXPECT_EQ(outcome.log.back(), "Normal Program Termination.");
  EXPECT_EQ(swap_files_seen, 1);
  EXPECT_EQ(swap_markers, std::vector<std::string>{});

  const std::string archive = destination_ / "ORV3BAK1.ZIP";
  auto stored = [&](const std::string& relative) {
    return DocumentsBeside(db_.path(), relative).substr(1);
  };
  EXPECT_EQ(CheckEncryptedWithReaders(archive, kPassword,
                                      {
                                          {"ORVBackup.fbk", BackupFileOf(program_.path())},
                                          {stored("Letters/"), ""},
                                          {stored("scan.tif"), scan},
                                          {stored("tiny.txt"), tiny},
                                          {stored("Letters/offer.txt"), letter},
                                      }),
            "");
  // The server's backup in its private folder holds the row as it is; the archives do not.
  EXPECT_NE(FileContents(BackupFileOf(program_.path())).find(kRowMarker), std::string::npos);
  EXPECT_EQ(FilesHolding(kRowMarker), std::vector<std::string>{BackupFileOf(program_.path())});
  EXPECT_EQ(FilesHolding(kDocumentMarker), std::vector<std::string>{});
  EXPECT_EQ(FilesHolding(kPassword), std::vector<std::string>{});

  RestoredBackup restored = RestoreBackupFromArchive(archive, kPassword);
  EXPECT_EQ(restored.problem, "");
  EXPECT_EQ(restored.producers,
            (std::vector<std::string>{"ADMIN", "JSMITH", "KDAVIS", "MBROWN", "RWALKER", "TLEE"}));
  EXPECT_EQ(restored.subjects, (std::vector<std::string>{"Welcome", "Quarterly report"}));
}

TEST_F(EncryptedRunTest, APasswordFileMissingEmptyOrOpenToOthersEndsTheRunBeforeAnyArchive) {
  const std::string path = program_ / "backup.pw";
  const std::string secret = "never-to-be-seen-4711";
  struct Case {
    const char* what;
    std::function<void()> make;
    std::string ending;
  } const cases[] = {
      {"missing", [&] { std::filesystem::remove(path); },
       "### Abnormal Termination. Password file not found: " + path + "."},
      {"empty", [&] { WritePasswordFile(""); },
       "### Abnormal Termination. Password file is empty: " + path + "."},
      {"a line end alone", [&] { WritePasswordFile("\r\n" + secret); },
       "### Abnormal Termination. Password file is empty: " + path + "."},
      {"readable by others", [&] { WritePasswordFile(secret, 0644); },
       "### Abnormal Termination. Unsafe permissions: " + path + " (root, 0644)."},
      {"readable by its group", [&] { WritePasswordFile(secret, 0640); },
       "### Abnormal Termination. Unsafe permissions: " + path + " (root, 0640)."},
      {"another owner's",
       [&] {
         WritePasswordFile(secret);
         ASSERT_EQ(::chown(path.c_str(), 65534, 0), 0);
       },
       "### Abnormal Termination. Unsafe permissions: " + path + " (nobody, 0600)."},
  };
  WriteSettings(path);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.make();
    Outcome outcome = RunOnce();
    EXPECT_TRUE(outcome.state->FailureFlag);
    EXPECT_EQ(outcome.log.back(), c.ending);
    EXPECT_FALSE(Env::Default()->FileExists(cwd_ / ArchiveName));
    EXPECT_EQ(EntryNames(destination_.path()), std::vector<std::string>{});
    EXPECT_EQ(FilesHolding(secret), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace orv
