// Whole runs in this process against the local Firebird server (tools/firebird-up.sh):
// the server writes a real backup into the program's backup folder, the run logs its lines, the
// backup restores, and the notice row arrives. Each test works on its own disposable
// database, so rows and generator values are the test's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <regex>

#include "console/run_driver.h"
#include "console/run_status.h"
#include "console/test_support_posix.h"
#include "fbaccess/fb_connection.h"
#include "fbaccess/fb_query.h"
#include "fbaccess/fb_test_server.h"
#include "platform/env.h"
#include "platform/path.h"
#include "platform/test_attacker.h"
#include "platform/test_mount.h"
#include "platform/text.h"
#include "settings/backup_settings.h"

namespace orv {
namespace {

// One row of the BuckSlips table with every column read as text, filled by NoticesAbove from
// PK_ID, ToCol, FromCol, Subject, Urgent, MsgRead, MsgDate and Remarks in that order, so tests
// compare plain strings whatever the column types are.
struct NoticeRow {
  std::string pk_id, to, from, subject, urgent, read, date, remarks;
};

// Each test gets a fresh disposable database made from the "full" sample, its own program folder,
// destination and current folder, the local time fixed at 2:05:09.042 pm and the English locale,
// so stamps, archive names and notice texts can be compared exactly.
class FirebirdRunTest : public ::testing::Test {
 protected:
  // The clock and locale are set before any run, and the executable path points into the program
  // folder, which is where the run looks for ORV_ConsoleBackup.ini and next to which it puts its
  // backup folder.
  FirebirdRunTest() {
    env_.SetLocalTime(2024, 3, 5, 14, 5, 9, 42);
    env_.locale = LocaleInfo::English();
    UseProgramFolder(program_.path());
  }

  // A further environment for one case of a table, set up as the fixture's own.
  void LikeTheFixture(TestEnv& env) const {
    // A table case builds a new TestEnv so that its console text, system log and failing sets
    // start empty; this copies the fixture's clock, locale and executable path so the case's run
    // reads the same settings file.
    env.SetLocalTime(2024, 3, 5, 14, 5, 9, 42);
    env.locale = LocaleInfo::English();
    env.executable_path = env_.executable_path;
  }

  // Sets the folder that SettingsPath and BackupPath are built from and the executable path
  // together; setting only one would make the tests write a settings file the run does not read.
  void UseProgramFolder(const std::string& folder) {
    program_folder_ = folder;
    env_.executable_path = folder + "/ORV_RoveRurare_Console";
  }

  // Reads db_ at call time, so a test that replaces db_ must do so before WriteSettings, as
  // ADatabaseWithoutBuckSlipsStillEndsTheRun does.
  ConsoleSettings Complete() const {
    return CompleteConsoleSettings(db_->path(), destination_.path());
  }

  // The changes go over the complete settings: a value replaces a key, nullopt removes it. The
  // ASSERT only ends this helper, so a failed write marks the test failed but the calling test
  // carries on.
  void WriteSettings(const ConsoleSettings& changes = {}) {
    ConsoleSettings settings = Complete();
    ASSERT_TRUE(
        Env::Default()->WriteFileAtomic(SettingsPath(), ConsoleSettingsText(settings, changes)));
  }

  std::string SettingsPath() const { return program_folder_ + "/ORV_ConsoleBackup.ini"; }
  // The working .FBK path the server writes, inside a backup folder under the program folder;
  // FolderPartOf(BackupPath()) is that folder.
  std::string BackupPath() const { return BackupFileOf(program_folder_); }

  // The exit code RunToExit reports; the run's outcome (FailureFlag, Plan) stays in state_ for the
  // test to read afterwards.
  int Run() {
    return RunToExit([&] { RunUnattendedBackup(state_); });
  }

  // Reads the log file afresh from the current folder on each call, so every LogHas or Log() sees
  // the file as it is now.
  std::vector<std::string> Log() { return ReadCrLfLines(cwd_ / "ORV_Backup.log"); }

  bool LogHas(const std::string& line) { return Contains(Log(), line); }

  // Opens a SYSDBA connection to the test server with no login prompt; the caller owns it, and any
  // TFBQuery given connection.get() must be done before the pointer goes out of scope.
  std::unique_ptr<TFBConnection> Connect(const std::string& database) {
    auto connection = std::make_unique<TFBConnection>();
    connection->SetServer(kTestServer);
    connection->SetDatabase(database);
    connection->SetUsername("SYSDBA");
    connection->SetPassword(kSysdbaPassword);
    connection->SetLoginPrompt(false);
    connection->OpenConnection();
    return connection;
  }

  // GEN_ID with an increment of 0 reads the generator without moving it. A stored notice takes the
  // next value, so if this returns 7 before a run, the run's row has PK_ID 8 and a run that stores
  // nothing leaves it at 7.
  int64_t GeneratorValue() {
    auto connection = Connect(db_->path());
    TFBQuery query;
    query.SetConnection(connection.get());
    query.SetSQL("SELECT GEN_ID(GEN_BUCKSLIPS_ID, 0) AS VALUE_NOW FROM RDB$DATABASE");
    query.ExecuteSelect();
    return std::stoll(query.FieldByName("VALUE_NOW").AsString());
  }

  // The key is an integer turned to text, so only digits are joined into the SQL; rows come back
  // ordered by PK_ID, giving the run's notices in the order they were stored.
  std::vector<NoticeRow> NoticesAbove(int64_t key) {
    auto connection = Connect(db_->path());
    TFBQuery query;
    query.SetConnection(connection.get());
    query.SetSQL("select * from BuckSlips where PK_ID > " + std::to_string(key) +
                 " order by PK_ID");
    query.ExecuteSelect();
    std::vector<NoticeRow> rows;
    // First, Eof and Next walk the result set; an empty result gives an empty vector, which the
    // tests use to prove no notice was stored.
    for (query.First(); !query.Eof(); query.Next()) {
      auto text = [&](const char* name) { return query.FieldByName(name).AsString(); };
      rows.push_back({text("PK_ID"), text("ToCol"), text("FromCol"), text("Subject"),
                      text("Urgent"), text("MsgRead"), text("MsgDate"), text("Remarks")});
    }
    return rows;
  }

  TestEnv env_;
  // A test may assign a database made from another sample before writing its settings; Complete
  // picks up the new path.
  std::unique_ptr<DisposableDatabase> db_ = std::make_unique<DisposableDatabase>("full");
  ProgramFolder program_;
  // Filled in by the constructor body through UseProgramFolder, after program_ itself is built.
  std::string program_folder_;
  TempFolder destination_;
  CurrentFolder cwd_;
  RunState state_;
};

// A server line: the stamp of one or two hour digits, minutes, seconds and milliseconds with am or
// pm, then ": " and two more spaces before "gbak:", for example "[2:05:09.042 pm]:   gbak:closing
// file, committing, and finishing.".
const std::regex kServerLine(R"(\[\d{1,2}:\d\d:\d\d\.\d\d\d [ap]m\]:   gbak:.*)");

TEST_F(FirebirdRunTest, AGoodRunWritesARestorableBackupAndNotifies) {
  // Backup Number 5 tests the wrap of the numbered ring; three compression threads must reach the
  // run's plan.
  WriteSettings({{settings_key::kBackupNumber, "5"}, {settings_key::kCompressionThreads, "3"}});
  const int64_t before = GeneratorValue();
  // A generator that cannot be read would fail std::stoll; a negative value would mean the sample
  // is not the one the PK_ID checks expect.
  ASSERT_GE(before, 0);
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(state_.Plan.compression_threads, 3);

  std::vector<std::string> log = Log();
  ASSERT_FALSE(log.empty());
  EXPECT_FALSE(state_.FailureFlag) << ::testing::PrintToString(log);
  // The last line holds its own stamp, so only its ending is fixed.
  EXPECT_TRUE(std::regex_match(log.back(), std::regex(R"(\[.*\]: Normal Program Termination\.)")));
  EXPECT_TRUE(LogHas("[2:05:09.042 pm]: User to notify (the Backup Administrator) will be ADMIN."));

  // The server's lines follow the stage's first line, each a stamp and two spaces; the
  // last is the closing line, which the server may still hold after it stops running.
  // Compression starts as soon as the server has made the backup file: its first line
  // stands once among the server's lines or right after them.
  auto start = std::find_if(log.begin(), log.end(), [](const std::string& line) {
    // The stage's first line; the walk below starts on the line after it.
    return line.ends_with("]: Running Firebird database backup.");
  });
  ASSERT_NE(start, log.end());
  std::vector<std::string> server_lines;
  int compressing = 0;
  // Counts compression lines, collects server lines and stops at the first line of neither kind,
  // so the server's block must be unbroken apart from the one compression line.
  for (auto line = start + 1; line != log.end(); ++line) {
    if (line->ends_with("]: Compressing backup file(s).")) {
      ++compressing;
    } else if (std::regex_match(*line, kServerLine)) {
      server_lines.push_back(*line);
    } else {
      break;
    }
  }
  EXPECT_EQ(compressing, 1) << ::testing::PrintToString(log);
  // More than ten lines shows the verbose output reached the log line by line, not one summary.
  ASSERT_GT(server_lines.size(), 10u) << "the verbose backup reports its progress";
  EXPECT_NE(server_lines.back().find("gbak:closing file, committing, and finishing."),
            std::string::npos)
      << server_lines.back();

  // The run made the backup folder, for the server's group.
  FileInfo backups;
  // The permissions must be exactly 0770 and the group, read with stat -c %G, must be firebird, so
  // the server can write there and other accounts cannot.
  ASSERT_TRUE(Env::Default()->GetFileInfo(FolderPartOf(BackupPath()), &backups));
  EXPECT_EQ(backups.permissions, 0770u);
  EXPECT_EQ(RunCommand("stat -c %G " + ShellQuote(FolderPartOf(BackupPath()))).output,
            "firebird\n");

  // The backup file in that folder restores into a database holding the sample rows.
  ASSERT_TRUE(Env::Default()->FileExists(BackupPath()));
  // A folder the server may write into; the restore goes there and the restored file is dropped
  // before the test ends.
  ServerFolder restored;
  const std::string target = restored / "new.fdb";
  CommandResult restore = RestoreWithGbak(BackupPath(), target);
  ASSERT_EQ(restore.exit_code, 0) << restore.output;
  // gbak's output must not report the restored database as left offline.
  EXPECT_EQ(restore.output.find("not online"), std::string::npos) << restore.output;
  {
    auto connection = Connect(target);
    TFBQuery query;
    query.SetConnection(connection.get());
    query.SetSQL("select PK_Producers from Producers order by PK_Producers");
    query.ExecuteSelect();
    std::vector<std::string> users;
    for (query.First(); !query.Eof(); query.Next()) {
      users.push_back(query.FieldByName("PK_Producers").AsString());
    }
    // The six users of the "full" sample in key order, which proves the restore holds the data and
    // not just the schema.
    EXPECT_EQ(users,
              (std::vector<std::string>{"ADMIN", "JSMITH", "KDAVIS", "MBROWN", "RWALKER", "TLEE"}));
  }
  RunIsql(target, "DROP DATABASE;");

  // "Backup Number" 5 is not below the limit of 3: the ring starts again at 1.
  EXPECT_TRUE(Env::Default()->FileExists(destination_ / "ORV3BAK1.ZIP"));
  std::string settings;
  // The counter written back is 1, in the CRLF line form the settings file uses.
  Env::Default()->ReadFile(SettingsPath(), &settings);
  EXPECT_NE(settings.find("Backup Number=1\r\n"), std::string::npos) << settings;

  // One notice, with the next generator value.
  std::vector<NoticeRow> rows = NoticesAbove(before);
  // Exactly one row above the value read before the run: the run stored one notice and nothing
  // else took a generator value.
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].pk_id, std::to_string(before + 1));
  EXPECT_EQ(rows[0].to, "ADMIN");
  EXPECT_EQ(rows[0].from, "Scheduled ORV Backup");
  EXPECT_EQ(rows[0].subject, "Scheduled Backup SUCCESS.");
  EXPECT_EQ(rows[0].urgent, "Y");
  EXPECT_EQ(rows[0].read, "N");
  // Only the minute of the fixed clock is fixed; the seconds come from the server side.
  EXPECT_TRUE(rows[0].date.starts_with("2024-03-05 14:05:")) << rows[0].date;
  // The archive path in the remarks is the destination the settings name plus the numbered name,
  // indented by two spaces on its own line.
  EXPECT_EQ(rows[0].remarks, "March 5, 2024 Data backup SUCCEEDED. Backup file located at:\r\n  " +
                                 destination_.path() +
                                 "/ORV3BAK1.ZIP\r\n\r\nTo change backup parameters (e.g. who is "
                                 "notified, or backup destination) do a manual backup.");
  EXPECT_NE(env_.console.find("Buckslip Sent.\r\n"), std::string::npos);
  // Console text starts with the preparation line, with an empty line before it.
  EXPECT_TRUE(
      env_.console.starts_with("\r\nPreparing Database NOT including Document Manager files.\r\n"))
      << env_.console;
}

TEST_F(FirebirdRunTest, NotifyingErrorsOnlyAGoodRunStoresNoRow) {
  // With notices on errors only, a good run neither stores a row nor moves the generator.
  WriteSettings({{settings_key::kNotifyErrorsOnly, "1"}});
  const int64_t before = GeneratorValue();
  EXPECT_EQ(Run(), 0);
  EXPECT_FALSE(state_.FailureFlag) << ::testing::PrintToString(Log());
  EXPECT_TRUE(std::regex_match(Log().back(), std::regex(R"(.*Normal Program Termination\.)")));
  // The line before the final one says the notice was skipped for this reason.
  EXPECT_TRUE(std::regex_match(Log()[Log().size() - 2],
                               std::regex(R"(\[.*\]: No completion message: errors only\.)")));
  EXPECT_EQ(GeneratorValue(), before);
  EXPECT_TRUE(NoticesAbove(before).empty());
  EXPECT_EQ(env_.console.find("Buckslip"), std::string::npos);
}

// ServicePasswordOverride gives the wrong password to the backup service only; the notice still
// goes through the run's own connection, so one row is stored.
TEST_F(FirebirdRunTest, AWrongSysdbaPasswordFailsTheBackupAndTheNoticeSaysSo) {
  WriteSettings();
  state_.ServicePasswordOverride = "not-the-password";
  const int64_t before = GeneratorValue();
  EXPECT_EQ(Run(), 0);
  std::vector<std::string> log = Log();
  ASSERT_GE(log.size(), 3u);
  // The server's error text begins after a CR; in std::regex's ECMAScript grammar "." matches no
  // CR or LF, so the rest of that text must stay on one line, while the remarks below use [\s\S]
  // to take any number of lines.
  EXPECT_TRUE(std::regex_match(
      log[log.size() - 3],
      std::regex("\\[.*\\]: ### Backup service error: EFBError: \r.*(password|login).*")))
      << log[log.size() - 3];
  EXPECT_TRUE(
      std::regex_match(log[log.size() - 2],
                       std::regex(R"(\[.*\]: Completion message sent to ADMIN via Buckslip\.)")));
  // The final message stands without a stamp.
  EXPECT_EQ(log.back(), "### Abnormal Termination. Backup service failed.");
  EXPECT_TRUE(state_.FailureFlag);
  // A failed backup leaves no working .FBK behind.
  EXPECT_FALSE(Env::Default()->FileExists(BackupPath()));

  std::vector<NoticeRow> rows = NoticesAbove(before);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].pk_id, std::to_string(before + 1));
  EXPECT_EQ(rows[0].subject, "Scheduled Backup FAILED");
  EXPECT_EQ(rows[0].urgent, "Y");
  EXPECT_EQ(rows[0].read, "N");
  // The remarks carry the header, the advice, the failure line unstamped and the final message,
  // each part separated by CRLF.
  EXPECT_TRUE(std::regex_match(rows[0].remarks,
                               std::regex("UNATTENDED BACKUP FAILED March 5, 2024\\. Please read "
                                          "ORV_Backup\\.log\\.\r\n\r\nTo change backup "
                                          "parameters, do a manual backup\\.\r\n\r\n"
                                          "### Backup service error: EFBError: \r[\\s\\S]*"
                                          "\r\n### Abnormal Termination\\. Backup service "
                                          "failed\\.")))
      << rows[0].remarks;
}

// Each case changes one setting of an otherwise complete file; the last three log lines are always
// the failure line, what became of the notice and the final message.
TEST_F(FirebirdRunTest, FailuresAfterConnectingStopWithTheirLines) {
  struct Case {
    const char* name;
    ConsoleSettings changes;
    std::string failure_pattern;  // the stamped line before the message
    std::string message;
    std::string notice;       // the notice's console lines
    std::string notice_line;  // the log line that says what became of the notice
  };
  // With an empty or missing manager the notice still goes out to an empty name, which is why "to
  // via" holds two spaces. A client library that cannot be loaded fails the same connection step
  // as a wrong port.
  const Case cases[] = {
      {"wrong port",
       {{settings_key::kPort, "3059"}},
       "\\[.*\\]: ### Could not connect to database: EFBError: \r[\\s\\S]+",
       "### Abnormal Termination. Database connection failed.",
       "Buckslip NOT Sent.\r\n### EFBError: Unable to complete network request to host "
       "\"127.0.0.1\". "
       "Failed to establish a connection.",
       "\\[.*\\]: ### Completion message NOT sent: EFBError: Unable to complete network request "
       "to host \"127\\.0\\.0\\.1\". Failed to establish a connection\\."},
      {"empty Backup Manager",
       {{settings_key::kManager, ""}},
       "\\[.*\\]: ### User to notify not specified\\. Run ORV3 Scheduled Backup Setup to fix\\.",
       "### Abnormal Termination. Missing person to notify of backup status.",
       "Buckslip Sent.",
       "\\[.*\\]: Completion message sent to  via Buckslip\\."},
      {"missing Backup Manager",
       {{settings_key::kManager, std::nullopt}},
       "\\[.*\\]: ### User to notify not specified\\. Run ORV3 Scheduled Backup Setup to fix\\.",
       "### Abnormal Termination. Missing person to notify of backup status.",
       "Buckslip Sent.",
       "\\[.*\\]: Completion message sent to  via Buckslip\\."},
      {"missing client library",
       {{settings_key::kClientLibrary, "/nonexistent/libfbclient.so.2"}},
       "\\[.*\\]: ### Could not connect to database: Exception: Cannot load client DLL: "
       "/nonexistent/libfbclient\\.so\\.2",
       "### Abnormal Termination. Database connection failed.",
       "Buckslip NOT Sent.\r\n### Exception: Cannot load client DLL: /nonexistent/libfbclient.so.2",
       "\\[.*\\]: ### Completion message NOT sent: Exception: Cannot load client DLL: "
       "/nonexistent/libfbclient\\.so\\.2"},
  };
  // Each case has its own TestEnv and RunState, so the console text, system log and FailureFlag
  // are the case's alone; the settings file is written afresh each time.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestEnv env;
    env.locale = LocaleInfo::English();
    env.executable_path = env_.executable_path;
    WriteSettings(c.changes);
    RunState state;
    EXPECT_EQ(RunToExit([&] { RunUnattendedBackup(state); }), 0);
    std::vector<std::string> log = Log();
    ASSERT_GE(log.size(), 3u);
    EXPECT_TRUE(std::regex_match(log[log.size() - 3], std::regex(c.failure_pattern)))
        << log[log.size() - 3];
    EXPECT_TRUE(std::regex_match(log[log.size() - 2], std::regex(c.notice_line)))
        << log[log.size() - 2];
    EXPECT_EQ(log.back(), c.message);
    // Monitoring gets the failure line without its stamp, then the final message.
    const std::string reported =
        EscapeControlCharacters(Unstamped(log[log.size() - 3])) + " " + c.message;
    // The same text goes into the status file's "message" value and, after the program name and
    // "Backup failed: ", into the single system log entry.
    EXPECT_EQ(StatusValues(cwd_ / StatusFileName)["message"], reported);
    EXPECT_EQ(env.system_log,
              std::vector<std::string>{"ORV_RoveRurare_Console: Backup failed: " + reported});
    EXPECT_TRUE(state.FailureFlag);
    // A failed run closes the console with the notice lines, "### Read ORV_Backup.log.", empty
    // lines and the closing line of 30 '>' characters.
    EXPECT_TRUE(env.console.ends_with(c.notice + "\r\n### Read ORV_Backup.log.\r\n\r\n\r\n" +
                                      "This window closes automatically." + std::string(30, '>')))
        << env.console;
  }
}

TEST_F(FirebirdRunTest, ADatabaseWithoutBuckSlipsStillEndsTheRun) {
  // A sample without the BuckSlips table; it must be set before WriteSettings, which reads
  // db_->path().
  db_ = std::make_unique<DisposableDatabase>("no-buckslips");
  WriteSettings();
  EXPECT_EQ(Run(), 0);
  // Failing to store the notice does not fail the run: the backup exists and the console still
  // ends with the closing line.
  EXPECT_FALSE(state_.FailureFlag);
  EXPECT_TRUE(Env::Default()->FileExists(BackupPath()));
  EXPECT_NE(env_.console.find("Buckslip NOT Sent.\r\n### EFBError: "), std::string::npos)
      << env_.console;
  EXPECT_TRUE(
      env_.console.ends_with("\r\n\r\nThis window closes automatically." + std::string(30, '>')));
  std::vector<std::string> log = Log();
  ASSERT_GE(log.size(), 2u);
  EXPECT_TRUE(log[log.size() - 2].find("### Completion message NOT sent: EFBError: ") !=
              std::string::npos)
      << log[log.size() - 2];
}

// A stale .FBK that cannot be deleted stops the run before the server writes; the stale file keeps
// its contents.
TEST_F(FirebirdRunTest, PriorWorkingFilesThatCannotBeDeletedStopTheRun) {
  WriteSettings();
  std::filesystem::create_directory(FolderPartOf(BackupPath()));
  Env::Default()->WriteFileAtomic(BackupPath(), "yesterday's backup");
  env_.failing_deletes.insert(BackupPath());
  EXPECT_EQ(Run(), 0);
  std::vector<std::string> log = Log();
  EXPECT_EQ(log.back(), "### Abnormal Termination. Can't delete prior .FBK file.");
  // The failure line names the full path of the file that could not be deleted, then ": " and the
  // reason.
  EXPECT_TRUE(std::regex_match(
      log[log.size() - 3], std::regex("\\[.*\\]: ### Could not delete " + BackupPath() + ": .+")))
      << log[log.size() - 3];
  EXPECT_TRUE(state_.FailureFlag);
  std::string contents;
  Env::Default()->ReadFile(BackupPath(), &contents);
  EXPECT_EQ(contents, "yesterday's backup") << "the stale file was not backed up over";

  // A second run with a new TestEnv: the .FBK is gone, but an archive of the same name in the
  // current folder cannot be deleted, given by its bare name as the run names it.
  TestEnv env;
  env.locale = LocaleInfo::English();
  env.executable_path = env_.executable_path;
  Env::Default()->RemoveFile(BackupPath());
  cwd_.folder().Write("ORV3BAK.ZIP", "yesterday's archive");
  env.failing_deletes.insert("ORV3BAK.ZIP");
  RunState state;
  EXPECT_EQ(RunToExit([&] { RunUnattendedBackup(state); }), 0);
  EXPECT_EQ(Log().back(), "### Abnormal Termination. Can't Delete prior .ZIP file.");
  EXPECT_TRUE(state.FailureFlag);
  // No .FBK after the run shows it stopped before the backup stage.
  EXPECT_FALSE(Env::Default()->FileExists(BackupPath())) << "the run stopped before the backup";
}

// A counter that cannot be written back would make every later run overwrite the same
// numbered archive: the archive stays, but the run is reported as failed, with the reason.
TEST_F(FirebirdRunTest, AnUnwritableCounterFailsTheRunAndKeepsTheArchive) {
  // Writing the settings file fails, so the new counter cannot be saved once the archive is made.
  WriteSettings();
  env_.failing_writes.insert(SettingsPath());
  EXPECT_EQ(Run(), 0);
  std::vector<std::string> log = Log();
  ASSERT_GE(log.size(), 3u);
  // The exception text follows the stamp directly, with two spaces before "Unable".
  EXPECT_TRUE(std::regex_match(
      log[log.size() - 3],
      std::regex("\\[.*\\]: EIniFileException:  Unable to write to " + SettingsPath())))
      << log[log.size() - 3];
  EXPECT_EQ(log.back(), "### Abnormal Termination. Backup Number not saved.");
  EXPECT_TRUE(state_.FailureFlag);
  // The archive made before the failed write stays in the destination.
  EXPECT_TRUE(Env::Default()->FileExists(destination_ / "ORV3BAK1.ZIP"));
}

TEST_F(FirebirdRunTest, ABackupThatRunsOutOfSpacePartWayFailsTheRun) {
  // A database whose backup is several times larger than the volume it is written to.
  CommandResult filled =
      RunIsql(db_->path(),
              "create table FILLER (ID integer, DATA varchar(4000));\ncommit;\n"
              "set term ^;\nexecute block as declare i integer = 0; begin\n"
              "  while (i < 1000) do begin\n"
              "    insert into FILLER values (:i, rpad('', 4000, uuid_to_char(gen_uuid())));\n"
              "    i = i + 1;\n  end\nend^\nset term ;^\ncommit;");
  ASSERT_EQ(filled.exit_code, 0) << filled.output;

  std::string reason;
  const std::string backups = FolderPartOf(BackupPath());
  std::filesystem::create_directory(backups);
  std::unique_ptr<TestMount> small = TestMount::Tmpfs(backups, 1 << 20, &reason);
  // Mounting needs rights the test may lack; the test is skipped with TestMount's reason then.
  if (!small) GTEST_SKIP() << "cannot mount a small volume here: " << reason;
  WriteSettings();
  EXPECT_EQ(Run(), 0);
  std::vector<std::string> log = Log();
  ASSERT_GE(log.size(), 3u);
  EXPECT_EQ(log.back(), "### Abnormal Termination. Backup service failed.")
      << ::testing::PrintToString(log);
  EXPECT_TRUE(std::regex_match(
      log[log.size() - 3], std::regex("\\[.*\\]: ### Backup service error: EFBError: \r[\\s\\S]+")))
      << log[log.size() - 3];
  // The server's own words for the full volume must be in the failure line.
  EXPECT_NE(log[log.size() - 3].find("free disk space exhausted"), std::string::npos);
  EXPECT_TRUE(state_.FailureFlag);
  // Neither the destination nor the current folder keeps a partial archive.
  EXPECT_FALSE(Env::Default()->FileExists(destination_ / "ORV3BAK1.ZIP"));
  EXPECT_FALSE(Env::Default()->FileExists(cwd_ / ArchiveName)) << "no partial archive stays";
}

// A copy that outlasts "Backup Time Limit" (the clock moves two minutes as the copy
// starts, as on a slow share): the copy gives up, and the run ends as failed with the
// notice sent, its log saved and nothing half made left behind.
TEST_F(FirebirdRunTest, ARunPastItsTimeLimitEndsAsFailedAndLeavesNothingHalfMade) {
  // Backup Number 1 is below the limit of 3, so the copy targets ORV3BAK2.ZIP; the limit is one
  // minute.
  WriteSettings({{settings_key::kBackupTimeLimit, "1"}, {settings_key::kBackupNumber, "1"}});
  // Called as the copy starts, the hook moves the fixed clock two minutes on, past the one-minute
  // limit, so the copy is cancelled.
  env_.on_copy = [&] { *env_.fixed_clock += std::chrono::minutes(2); };
  const int64_t before = GeneratorValue();
  EXPECT_EQ(Run(), 0);

  std::vector<std::string> log;
  // Stamps are removed so the last five lines can be compared whole.
  for (const std::string& line : Log()) log.push_back(Unstamped(line));
  const std::string target = destination_ / "ORV3BAK2.ZIP";
  ASSERT_GE(log.size(), 5u);
  EXPECT_EQ(std::vector<std::string>(log.end() - 5, log.end()),
            (std::vector<std::string>{
                "Copying ORV3BAK.ZIP to " + target + ".", "### Copy failed: Operation canceled.",
                "### Could not copy ORV3BAK.ZIP to " + target + ". ",
                "Completion message sent to ADMIN via Buckslip.",
                "### Abnormal Termination. Time limit of 1 minutes reached."}));
  EXPECT_TRUE(state_.FailureFlag);
  // Nothing reaches the destination, the current folder keeps only the log and the status file, no
  // .FBK is left and the counter stays 1.
  EXPECT_EQ(EntryNames(destination_.path()), std::vector<std::string>{});
  EXPECT_EQ(EntryNames(cwd_.folder().path()),
            (std::vector<std::string>{"ORV_Backup.log", "ORV_Backup.status"}));
  EXPECT_FALSE(Env::Default()->FileExists(BackupPath()));
  EXPECT_EQ(BackupNumberIn(SettingsPath()), 1);
  const std::vector<NoticeRow> rows = NoticesAbove(before);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].subject, "Scheduled Backup FAILED");
}

// A run that fails before it reaches the database still leaves its notice, with the
// reason, when the settings say where the database is and whom to tell; a run that stops
// on unsafe permissions loads no library and connects to nothing.
TEST_F(FirebirdRunTest, FailuresBeforeConnectingStillNotifyWithTheirReason) {
  // The mount point is listed in the given fstab as a noauto ext4 volume but nothing is mounted on
  // it, so the run treats it as an unmounted destination.
  TempFolder places;
  const std::string mount_point = places / "usb";
  ASSERT_TRUE(Env::Default()->MakeFolder(mount_point));
  const std::string fstab =
      places.Write("fstab", "LABEL=usb " + mount_point + " ext4 noauto 0 2\n");
  // An empty file owned by the nobody account: AsNobody must work and ChangeOwner must succeed, or
  // the case of a library of another account cannot be set up.
  const std::string library = places.Write("libfbclient.so.2", "");
  ASSERT_EQ(AsNobody("true"), 0);
  ASSERT_TRUE(Env::Default()->ChangeOwner(library, kNobodyUserId));
  struct Case {
    const char* name;
    ConsoleSettings changes;
    std::string reason;  // the log's failure line, unstamped; empty: no notice at all
  };
  // With errors-only notices the failure still gets its notice. The last case also names a missing
  // destination, but the unsafe library stops the run first, with no notice, no library loaded and
  // no connection.
  const Case cases[] = {
      {"missing destination",
       {{settings_key::kBackupDrive, places / "gone"}},
       "### Backup destination directory does not exist."},
      {"unmounted destination",
       {{settings_key::kBackupDrive, mount_point}},
       "### Backup destination " + mount_point + " is not mounted."},
      {"unmounted destination, errors only",
       {{settings_key::kBackupDrive, mount_point + "/orv"}, {settings_key::kNotifyErrorsOnly, "1"}},
       "### Backup destination " + mount_point + "/orv is not mounted."},
      {"client library of another account",
       {{settings_key::kBackupDrive, places / "gone"}, {settings_key::kClientLibrary, library}},
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestEnv env;
    LikeTheFixture(env);
    env.fstab_file = fstab;
    WriteSettings(c.changes);
    const int64_t before = GeneratorValue();
    RunState state;
    EXPECT_EQ(RunToExit([&] { RunUnattendedBackup(state); }), 0);
    EXPECT_TRUE(state.FailureFlag);
    const std::vector<std::string> log = Log();
    const std::vector<NoticeRow> rows = NoticesAbove(before);
    // An empty reason marks the case that must load nothing and connect to nothing.
    if (c.reason.empty()) {
      EXPECT_TRUE(rows.empty());
      EXPECT_TRUE(env.loaded_libraries.empty()) << ::testing::PrintToString(env.loaded_libraries);
      EXPECT_EQ(log.back(),
                "### Abnormal Termination. Unsafe permissions: " + library + " (nobody, 0644).");
      for (const std::string& line : log) {
        EXPECT_EQ(line.find("Connecting to database"), std::string::npos) << line;
      }
      continue;
    }
    ASSERT_GE(log.size(), 4u);
    // The notice lines come after the failure line with stamps 100 ms later, then the final
    // message with no reason after it.
    EXPECT_EQ(std::vector<std::string>(log.end() - 4, log.end()),
              (std::vector<std::string>{
                  "2:05:09.042 pm: " + c.reason,
                  "[2:05:09.142 pm]: Connecting to database to store the failure notice.",
                  "[2:05:09.142 pm]: Completion message sent to ADMIN via Buckslip.",
                  "### Abnormal Termination."}));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].subject, "Scheduled Backup FAILED");
    EXPECT_EQ(rows[0].remarks,
              "UNATTENDED BACKUP FAILED March 5, 2024. Please read ORV_Backup.log.\r\n\r\nTo "
              "change backup parameters, do a manual backup.\r\n\r\n" +
                  c.reason + "\r\n### Abnormal Termination.");
    // Nothing was written into the folder of the unmounted volume.
    EXPECT_EQ(EntryNames(mount_point), std::vector<std::string>{}) << "nothing on the system disk";
  }
}

// With a file system mounted on it, the same mount point is a destination like any other.
TEST_F(FirebirdRunTest, AMountedDestinationTakesTheArchive) {
  TempFolder places;
  const std::string mount_point = places / "usb";
  ASSERT_TRUE(Env::Default()->MakeFolder(mount_point));
  env_.fstab_file = places.Write("fstab", "LABEL=usb " + mount_point + " ext4 noauto 0 2\n");
  std::string reason;
  // A 256 << 20 = 268,435,456 byte tmpfs on the listed mount point makes it a mounted destination.
  std::unique_ptr<TestMount> disk = TestMount::Tmpfs(mount_point, 256 << 20, &reason);
  if (!disk) GTEST_SKIP() << "cannot mount: " << reason;
  WriteSettings({{settings_key::kBackupDrive, mount_point}});
  EXPECT_EQ(Run(), 0);
  EXPECT_FALSE(state_.FailureFlag) << ::testing::PrintToString(Log());
  // The only entry is the first numbered archive.
  EXPECT_EQ(EntryNames(mount_point), std::vector<std::string>{"ORV3BAK1.ZIP"});
}

// The WARNING lines of a log, without their stamps.
std::vector<std::string> WarningLines(const std::vector<std::string>& log) {
  std::vector<std::string> warnings;
  for (const std::string& line : log) {
    // A line counts when "WARNING: " appears anywhere in its unstamped text, not only at its
    // start.
    const std::string text = Unstamped(line);
    if (text.find("WARNING: ") != std::string::npos) warnings.push_back(text);
  }
  return warnings;
}

// The notice's warnings: each after an empty line at the end of the remarks.
std::string NoticeTail(const std::vector<std::string>& warnings) {
  std::string tail;
  // Each warning adds CRLF twice and the warning; no warnings give an empty tail, so the remarks
  // then simply end with "do a manual backup.".
  for (const std::string& warning : warnings) tail += "\r\n\r\n" + warning;
  return tail;
}

// Settings edited by hand that change what the run does without stopping it: each gets
// a WARNING line in the log, the notice repeats them, and monitoring counts them. The
// run still succeeds and names its archive as the settings say.
TEST_F(FirebirdRunTest, HandEditsThatChangeTheRunAreWarnedOfAndTheRunStillSucceeds) {
  // An unknown key is ignored with a warning. A naming mode that is not exactly Dated, Numbered or
  // Fixed falls back to numbered names, or to the fixed name when Backup Limit is 0. Dated with
  // limit 0 names the archive from the fixed clock's day and minute but prunes nothing.
  const std::string unknown_key =
      "WARNING: Unknown key \"Backup Drvie\" in [Console Backup] of ORV_ConsoleBackup.ini is "
      "ignored.";
  const std::string remote_manager =
      "WARNING: \"Backup Manager\" \"KDAVIS\" is not among the application's users that the "
      "setup window lists: the notice goes to a user who may never read it.";
  struct Case {
    const char* name;
    ConsoleSettings changes;
    std::string archive;
    std::vector<std::string> warnings;
  } cases[] = {
      {"a misspelt key", {{"Backup Drvie", "/elsewhere"}}, "ORV3BAK1.ZIP", {unknown_key}},
      {"a naming mode in lower case",
       {{settings_key::kNamingMode, "dated"}},
       "ORV3BAK1.ZIP",
       {"WARNING: \"Backup Naming Mode\" of \"dated\" is not Dated, Numbered or Fixed: numbered "
        "names ORV3BAK1.ZIP to ORV3BAK3.ZIP are used."}},
      {"a misspelt naming mode without a limit",
       {{settings_key::kNamingMode, "Dateed"}, {settings_key::kBackupLimit, "0"}},
       "ORV3BAK.ZIP",
       {"WARNING: \"Backup Naming Mode\" of \"Dateed\" is not Dated, Numbered or Fixed: the "
        "fixed name ORV3BAK.ZIP is used."}},
      {"a manager who works remotely",
       {{settings_key::kManager, "KDAVIS"}},
       "ORV3BAK1.ZIP",
       {remote_manager}},
      {"a manager in other letters",
       {{settings_key::kManager, "admin"}},
       "ORV3BAK1.ZIP",
       {"WARNING: \"Backup Manager\" \"admin\" is not among the application's users as the "
        "setup window lists them, which spell it \"ADMIN\": the notice goes to \"admin\"."}},
      {"a retention that prunes nothing",
       {{settings_key::kNamingMode, "Dated"}, {settings_key::kBackupLimit, "0"}},
       "ORV3BAK_20240305_1405.ZIP",
       {"WARNING: \"Backup Limit\" of \"0\" is not a whole number of days from 1 to 9999: no "
        "dated backups pruned."}},
      {"three at once",
       {{"Backup Drvie", "/elsewhere"},
        {settings_key::kManager, "KDAVIS"},
        {settings_key::kNamingMode, "Numberd"}},
       "ORV3BAK1.ZIP",
       {unknown_key,
        "WARNING: \"Backup Naming Mode\" of \"Numberd\" is not Dated, Numbered or Fixed: "
        "numbered names ORV3BAK1.ZIP to ORV3BAK3.ZIP are used.",
        remote_manager}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestEnv env;
    LikeTheFixture(env);
    TempFolder destination;
    ConsoleSettings changes = c.changes;
    // Set after the case's changes, so every run writes into its own empty folder and the misspelt
    // "Backup Drvie" cannot move the archive.
    changes[settings_key::kBackupDrive] = destination.path();
    WriteSettings(changes);
    const int64_t before = GeneratorValue();
    RunState state;
    EXPECT_EQ(RunToExit([&] { RunUnattendedBackup(state); }), 0);

    const std::vector<std::string> log = Log();
    ASSERT_FALSE(log.empty());
    EXPECT_FALSE(state.FailureFlag) << ::testing::PrintToString(log);
    EXPECT_EQ(Unstamped(log.back()), "Normal Program Termination.");
    EXPECT_EQ(WarningLines(log), c.warnings);
    EXPECT_EQ(EntryNames(destination.path()), std::vector<std::string>{c.archive});

    const std::vector<NoticeRow> rows = NoticesAbove(before);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].subject, "Scheduled Backup SUCCESS.");
    // The notice goes to the manager as written, listed or not.
    const auto manager = c.changes.find(settings_key::kManager);
    // The notice goes to the manager as the settings spell it, or to ADMIN of the complete
    // settings; a case that names kManager must give it a value, since it is dereferenced here.
    EXPECT_EQ(rows[0].to, manager == c.changes.end() ? "ADMIN" : *manager->second);
    EXPECT_TRUE(rows[0].remarks.ends_with("do a manual backup." + NoticeTail(c.warnings)))
        << rows[0].remarks;

    // Monitoring counts the warnings: the status file says success with the number of warning
    // lines.
    std::map<std::string, std::string> status = StatusValues(cwd_ / StatusFileName);
    EXPECT_EQ(status["result"], "success");
    EXPECT_EQ(status["warnings"], std::to_string(c.warnings.size()));
    const std::string archive = destination / c.archive;
    // The system log entry gives the archive's full path, its size in bytes as read back, verified
    // yes, test restore no, and the warning count.
    EXPECT_EQ(env.system_log,
              std::vector<std::string>{"ORV_RoveRurare_Console: Backup succeeded: " + archive +
                                       ", " + std::to_string(FileContents(archive).size()) +
                                       " bytes, verified: yes, test restore: no, with " +
                                       std::to_string(c.warnings.size()) + " warning(s)."});
  }
}

// A list of users that the run may not read does not fail the run: the warning says why
// the manager was not looked for, and the notice is still stored.
TEST_F(FirebirdRunTest, AUserListThatCannotBeReadIsWarnedOf) {
  // Taking SELECT on PRODUCERS from ORVAPP keeps the run from listing the application's users.
  ASSERT_EQ(RunIsql(db_->path(), "REVOKE SELECT ON PRODUCERS FROM USER ORVAPP;\nCOMMIT;").exit_code,
            0);
  WriteSettings();
  const int64_t before = GeneratorValue();
  EXPECT_EQ(Run(), 0);
  const std::vector<std::string> log = Log();
  EXPECT_FALSE(state_.FailureFlag) << ::testing::PrintToString(log);
  const std::vector<std::string> warnings = WarningLines(log);
  ASSERT_EQ(warnings.size(), 1u) << ::testing::PrintToString(log);
  EXPECT_TRUE(warnings[0].starts_with(
      "WARNING: The application's users could not be listed, so \"Backup Manager\" \"ADMIN\" "
      "was not looked for among them: EFBError: no permission for SELECT access to TABLE "
      "PRODUCERS"))
      << warnings[0];
  // The database error is kept on one line in the warning, with no CR or LF.
  EXPECT_EQ(warnings[0].find_first_of("\r\n"), std::string::npos) << "one line";
  const std::vector<NoticeRow> rows = NoticesAbove(before);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_TRUE(rows[0].remarks.ends_with(NoticeTail(warnings))) << rows[0].remarks;
  EXPECT_EQ(StatusValues(cwd_ / StatusFileName)["warnings"], "1");
}

// A run that fails still counts and repeats its warnings; monitoring gets the failure's
// own line before the final message.
TEST_F(FirebirdRunTest, AFailedRunCarriesItsWarningsAndItsReason) {
  // An unknown key and a wrong service password together: one warning and a failed backup.
  WriteSettings({{"Backup Drvie", "/elsewhere"}});
  state_.ServicePasswordOverride = "not-the-password";
  const int64_t before = GeneratorValue();
  EXPECT_EQ(Run(), 0);
  const std::vector<std::string> log = Log();
  EXPECT_TRUE(state_.FailureFlag);
  const std::string warning =
      "WARNING: Unknown key \"Backup Drvie\" in [Console Backup] of ORV_ConsoleBackup.ini is "
      "ignored.";
  EXPECT_EQ(WarningLines(log), std::vector<std::string>{warning});
  const std::vector<NoticeRow> rows = NoticesAbove(before);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].subject, "Scheduled Backup FAILED");
  EXPECT_TRUE(rows[0].remarks.starts_with("UNATTENDED BACKUP FAILED ")) << rows[0].remarks;
  // The warning tail comes after the final message in a failed run's remarks.
  EXPECT_TRUE(rows[0].remarks.ends_with(
      "\r\n### Abnormal Termination. Backup service failed.\r\n\r\n" + warning))
      << rows[0].remarks;

  // The first line whose unstamped text starts with "### " is the line that says why; the final
  // message does not count, as it comes after.
  auto failure = std::find_if(log.begin(), log.end(), [](const std::string& line) {
    return Unstamped(line).starts_with("### ");
  });
  ASSERT_NE(failure, log.end());
  EXPECT_TRUE(Unstamped(*failure).starts_with("### Backup service error: EFBError: ")) << *failure;
  // Monitoring gets that line escaped, then a space and the final message.
  const std::string reported = EscapeControlCharacters(Unstamped(*failure)) +
                               " ### Abnormal Termination. Backup service failed.";
  std::map<std::string, std::string> status = StatusValues(cwd_ / StatusFileName);
  EXPECT_EQ(status["result"], "failure");
  EXPECT_EQ(status["warnings"], "1");
  EXPECT_EQ(status["message"], reported);
  // A failed run with warnings names their count in the system log entry before the reported text.
  EXPECT_EQ(env_.system_log,
            std::vector<std::string>{"ORV_RoveRurare_Console: Backup failed with 1 warning(s): " +
                                     reported});
}

}  // namespace
}  // namespace orv
