// Whole runs in this process against the local Firebird server that prove their backup:
// the destination copy verified before it replaces anything, the optional test restore,
// and what each run leaves for monitoring (the status file and the system-log line).
#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <sstream>

#include "console/archive_restore_test_support.h"
#include "console/run_driver.h"
#include "console/run_status.h"
#include "console/test_restore_stage.h"
#include "console/test_support_posix.h"
#include "fbaccess/fb_connection.h"
#include "fbaccess/fb_test_server.h"
#include "platform/env.h"
#include "platform/path.h"
#include "platform/text.h"
#include "settings/backup_settings.h"
#include "zip_testing/outside_readers.h"

namespace orv {
namespace {

struct Outcome {
  std::unique_ptr<RunState> state;
  std::vector<std::string> log;  // lines of the saved log, stamps removed
  std::map<std::string, std::string> status;
  std::vector<std::string> system_log;
};

// How many user tables the server's own SQL tool shows for a database: the names that
// "SHOW TABLES" prints, separated by blanks and line ends.
size_t TablesShownByIsql(const std::string& database) {
  CommandResult shown = RunIsql(database, "SHOW TABLES;");
  EXPECT_EQ(shown.exit_code, 0) << shown.output;
  std::istringstream words(shown.output);
  size_t count = 0;
  for (std::string word; words >> word;) ++count;
  return count;
}

class ProofRunTest : public ::testing::Test {
 protected:
  ProofRunTest() {
    env_.SetLocalTime(2024, 3, 5, 14, 5, 9, 42);
    env_.locale = LocaleInfo::English();
    env_.executable_path = program_ / "ORV_RoveRurare_Console";
  }

  void WriteSettings(const ConsoleSettings& changes = {}) {
    ConsoleSettings settings = CompleteConsoleSettings(db_.path(), destination_.path());
    settings[settings_key::kNotifyErrorsOnly] = "1";
    settings[settings_key::kBackupLimit] = "1";
    ASSERT_TRUE(Env::Default()->WriteFileAtomic(program_ / "ORV_ConsoleBackup.ini",
                                                ConsoleSettingsText(settings, changes)));
  }

  Outcome RunOnce() {
    Outcome outcome;
    outcome.state = std::make_unique<RunState>();
    env_.system_log.clear();
    EXPECT_EQ(RunToExit([&] { RunUnattendedBackup(*outcome.state); }), 0);
    for (const std::string& line : ReadCrLfLines(cwd_ / LogFileName)) {
      outcome.log.push_back(Unstamped(line));
    }
    outcome.status = StatusValues(cwd_ / StatusFileName);
    outcome.system_log = env_.system_log;
    return outcome;
  }

  // Nothing of the test restore is left beside the backup file.
  void ExpectNoTemporaryDatabase() {
    const std::string backups = JoinPath(program_.path(), kBackupFolderName);
    EXPECT_EQ(EntryNames(backups), std::vector<std::string>{"ORVBackup.fbk"});
    EXPECT_EQ(EntryNames(program_.path()),
              (std::vector<std::string>{"backup", "ORV_Backup.lock", "ORV_ConsoleBackup.ini"}));
  }

  TestEnv env_;
  DisposableDatabase db_{"full"};
  ProgramFolder program_;
  TempFolder destination_;
  CurrentFolder cwd_;
};

// A good run: the copy is read back and verified before it is renamed, the server
// restores the backup into a temporary database that lists the live database's tables
// and is dropped again, and the run reports its success to monitoring.
TEST_F(ProofRunTest, AGoodRunIsVerifiedTestRestoredAndReported) {
  WriteSettings({{settings_key::kTestRestore, "1"}});
  Outcome outcome = RunOnce();
  ASSERT_FALSE(outcome.state->FailureFlag) << ::testing::PrintToString(outcome.log);
  const std::vector<std::string>& log = outcome.log;
  const std::string archive = destination_ / "ORV3BAK1.ZIP";
  const int64_t backup_size =
      static_cast<int64_t>(FileContents(BackupFileOf(program_.path())).size());

  auto at = [&](const std::string& line) { return std::find(log.begin(), log.end(), line); };
  auto compressing = at("Compressing backup file(s).");
  auto started = at("Test restore of ORVBackup.fbk started.");
  auto succeeded =
      at("Test restore succeeded: " + std::to_string(TablesShownByIsql(db_.path())) + " tables.");
  auto copying = at("Copying ORV3BAK.ZIP to " + archive + ".");
  auto verified = at("Verified: 1 file(s), " + std::to_string(backup_size) + " bytes.");
  auto located = at("Success. -- Backup file located at: " + archive + ".");
  ASSERT_TRUE(compressing < started && started < succeeded && succeeded < copying &&
              copying < verified && verified < located && located != log.end())
      << ::testing::PrintToString(log);
  EXPECT_TRUE(
      std::regex_match(*(verified - 1), std::regex("Verifying " + destination_.path() + "/.+\\.")))
      << *(verified - 1);
  EXPECT_EQ(log.back(), "Normal Program Termination.");
  ExpectNoTemporaryDatabase();
  EXPECT_EQ(EntryNames(destination_.path()), std::vector<std::string>{"ORV3BAK1.ZIP"});
  EXPECT_EQ(CheckWithReaders(archive, {{"ORVBackup.fbk", BackupFileOf(program_.path())}}), "");

  const int64_t archive_size = static_cast<int64_t>(FileContents(archive).size());
  std::map<std::string, std::string> status = outcome.status;
  EXPECT_EQ(status["result"], "success");
  EXPECT_TRUE(
      std::regex_match(status["started"], std::regex(R"(2024-03-05T14:05:09[+-]\d\d:\d\d)")))
      << status["started"];
  EXPECT_TRUE(std::regex_match(status["finished"], std::regex(R"(2024-03-05T14:\d\d:\d\d.*)")));
  EXPECT_GE(status["finished"], status["started"]);
  EXPECT_EQ(status["archive"], archive);
  EXPECT_EQ(status["archive_bytes"], std::to_string(archive_size));
  EXPECT_EQ(status["verified"], "yes");
  EXPECT_EQ(status["test_restore"], "yes");
  EXPECT_EQ(status["warnings"], "0");
  EXPECT_EQ(status["message"], "Normal Program Termination.");
  EXPECT_EQ(status.size(), 9u);
  EXPECT_EQ(outcome.system_log,
            std::vector<std::string>{"ORV_RoveRurare_Console: Backup succeeded: " + archive + ", " +
                                     std::to_string(archive_size) +
                                     " bytes, verified: yes, test restore: yes."});
}

// The server's account may write the backup folder. Links it plants there to the live
// database, under the name the test restore once used and under a name of the kind it
// uses now, are neither dropped through nor followed: the live database stays whole.
TEST_F(ProofRunTest, LinksToTheLiveDatabaseInTheBackupFolderDropNothing) {
  WriteSettings({{settings_key::kTestRestore, "1"}});
  ASSERT_FALSE(RunOnce().state->FailureFlag);
  const size_t tables = TablesShownByIsql(db_.path());
  ASSERT_GT(tables, 0u);
  const std::string backups = JoinPath(program_.path(), kBackupFolderName);
  int code = -1;
  ASSERT_TRUE(Env::Default()->RunProcess(
      {"setpriv", "--reuid=firebird", "--regid=firebird", "--init-groups", "/bin/sh", "-c",
       "cd " + Quoted(backups) + " && ln -s " + Quoted(db_.path()) +
           " ORVBackup-test-restore.fdb && ln -s " + Quoted(db_.path()) +
           " ORVBackup-test-restore-l1nk00.tmp"},
      &code));
  ASSERT_EQ(code, 0);

  Outcome outcome = RunOnce();

  EXPECT_FALSE(outcome.state->FailureFlag) << ::testing::PrintToString(outcome.log);
  EXPECT_EQ(outcome.status["test_restore"], "yes");
  EXPECT_EQ(TablesShownByIsql(db_.path()), tables);
  EXPECT_EQ(EntryNames(backups),
            (std::vector<std::string>{"ORVBackup-test-restore-l1nk00.tmp",
                                      "ORVBackup-test-restore.fdb", "ORVBackup.fbk"}));
}

// A copy spoilt after it was written is caught: it is removed, the run fails, and the
// archive of the same name from the run before stays as it was and restores.
TEST_F(ProofRunTest, ACopySpoiltAfterItWasWrittenIsCaughtAndTheEarlierArchiveStays) {
  WriteSettings();
  Outcome first = RunOnce();
  ASSERT_FALSE(first.state->FailureFlag) << ::testing::PrintToString(first.log);
  const std::string archive = destination_ / "ORV3BAK1.ZIP";
  const std::string earlier = FileContents(archive);

  env_.copy_corrupts_at = static_cast<int64_t>(FileContents(cwd_ / ArchiveName).size() / 2);
  Outcome second = RunOnce();
  EXPECT_TRUE(second.state->FailureFlag);
  ASSERT_GE(second.log.size(), 4u);
  EXPECT_TRUE(second.log[second.log.size() - 4].starts_with("Verifying " + destination_.path()))
      << ::testing::PrintToString(second.log);
  EXPECT_TRUE(second.log[second.log.size() - 3].starts_with("### Verification failed: "))
      << second.log[second.log.size() - 3];
  EXPECT_EQ(second.log.back(), "### Abnormal Termination. Backup archive failed verification.");
  EXPECT_EQ(EntryNames(destination_.path()), std::vector<std::string>{"ORV3BAK1.ZIP"});
  EXPECT_EQ(FileContents(archive), earlier);
  RestoredBackup restored = RestoreBackupFromArchive(archive);
  EXPECT_EQ(restored.problem, "");
  EXPECT_FALSE(restored.producers.empty());

  EXPECT_EQ(second.status["result"], "failure");
  EXPECT_EQ(second.status["verified"], "no");
  EXPECT_EQ(second.status["archive"], "");
  // The verification's failure line says why, before the final message.
  const std::string reported = EscapeControlCharacters(second.log[second.log.size() - 3]) +
                               " ### Abnormal Termination. Backup archive failed verification.";
  EXPECT_EQ(second.status["message"], reported);
  EXPECT_EQ(second.system_log,
            std::vector<std::string>{"ORV_RoveRurare_Console: Backup failed: " + reported});
}

// A run that cannot reach the server still leaves its failure for monitoring.
TEST_F(ProofRunTest, AWrongPortWritesAFailedStatus) {
  WriteSettings({{settings_key::kPort, "3059"}, {settings_key::kTestRestore, "1"}});
  Outcome outcome = RunOnce();
  EXPECT_TRUE(outcome.state->FailureFlag);
  EXPECT_EQ(outcome.status["result"], "failure");
  // The connection's failure line says why, before the final message.
  ASSERT_GE(outcome.log.size(), 3u);
  const std::string& failure = outcome.log[outcome.log.size() - 3];
  EXPECT_TRUE(failure.starts_with("### Could not connect to database: EFBError: ")) << failure;
  const std::string reported =
      EscapeControlCharacters(failure) + " ### Abnormal Termination. Database connection failed.";
  EXPECT_EQ(outcome.status["message"], reported);
  EXPECT_EQ(outcome.status["verified"], "no");
  EXPECT_EQ(outcome.status["test_restore"], "no");
  EXPECT_EQ(outcome.status["archive_bytes"], "0");
  EXPECT_EQ(outcome.system_log,
            std::vector<std::string>{"ORV_RoveRurare_Console: Backup failed: " + reported});
  EXPECT_EQ(EntryNames(destination_.path()), std::vector<std::string>{});
}

// The stages from the test restore on, with a backup file the test made: one the server
// cannot restore (cut short) and one of another database (other tables). Either fails
// the run before anything is copied, and no temporary database is left.
TEST_F(ProofRunTest, ATestRestoreThatFailsLeavesTheDestinationUntouched) {
  DisposableDatabase other("no-buckslips");
  struct Case {
    const char* name;
    const std::string* database;
    bool cut_short;
    std::string failure;
  } cases[] = {
      {"cut short", &db_.path(), true,
       "### Test restore failed: Exception: the restored database is not online: the restore "
       "did not complete"},
      {"another database", &other.path(), false,
       "### Test restore failed: Exception: the restored database lists 1 tables, the live "
       "database 2; missing: BUCKSLIPS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string backup = BackupFileOf(program_.path());
    const std::string backups = JoinPath(program_.path(), kBackupFolderName);
    ASSERT_EQ(RunCommand("mkdir -p " + ShellQuote(backups) + " && chown firebird:firebird " +
                         ShellQuote(backups))
                  .exit_code,
              0);
    Env::Default()->RemoveFile(backup);
    CommandResult made =
        RunCommand("gbak -b -user SYSDBA -password " + std::string(kSysdbaPassword) + " " +
                   ShellQuote(std::string(kTestServer) + ":" + *c.database) + " " +
                   ShellQuote(backup) + " && chmod 644 " + ShellQuote(backup));
    ASSERT_EQ(made.exit_code, 0) << made.output;
    if (c.cut_short) {
      std::string bytes = FileContents(backup);
      ASSERT_TRUE(Env::Default()->WriteFileAtomic(backup, bytes.substr(0, bytes.size() / 2)));
      RunCommand("chmod 644 " + ShellQuote(backup));
    }
    const std::string kept = destination_.Write("ORV3BAK1.ZIP", "the last good archive");
    cwd_.folder().Write(ArchiveName, "today's archive, not to be copied");

    RunState state;
    state.ProgramFolder = program_.path() + "/";
    state.BackupFolder = backups + "/";
    state.Plan.host = "127.0.0.1";
    state.Plan.port = "3050";
    state.Plan.data_path = db_.path();
    state.Plan.client_library = "libfbclient.so.2";
    state.Plan.destination = destination_.path();
    state.Plan.naming = PlannedNaming("Numbered", "1");
    state.Plan.notify_errors_only = true;
    state.Plan.test_restore = true;
    state.SettingsRead = true;
    state.Connection = std::make_shared<TFBConnection>();
    state.Connection->SetServer(kTestServer);
    state.Connection->SetDatabase(db_.path());
    state.Connection->SetUsername(kAppUser);
    state.Connection->SetPassword(kAppPassword);
    state.Connection->OpenConnection();
    env_.system_log.clear();

    ASSERT_FALSE(RunStageToEnd(state, [&] { return TestRestoreBackup(state); }));

    std::vector<std::string> log;
    for (const std::string& line : ReadCrLfLines(cwd_ / LogFileName))
      log.push_back(Unstamped(line));
    ASSERT_EQ(log.size(), 4u) << ::testing::PrintToString(log);
    EXPECT_EQ(log[0], "Test restore of ORVBackup.fbk started.");
    EXPECT_TRUE(log[1].starts_with(c.failure)) << log[1];
    EXPECT_EQ(log[3], "### Abnormal Termination. Test restore failed.");
    EXPECT_EQ(state.TestRestoreResult, TestRestoreOutcome::kNotRun);
    EXPECT_EQ(EntryNames(destination_.path()), std::vector<std::string>{"ORV3BAK1.ZIP"});
    EXPECT_EQ(FileContents(kept), "the last good archive");
    EXPECT_EQ(EntryNames(JoinPath(program_.path(), kBackupFolderName)),
              std::vector<std::string>{"ORVBackup.fbk"});
    EXPECT_EQ(StatusValues(cwd_ / StatusFileName)["test_restore"], "no");
    EXPECT_EQ(env_.system_log,
              std::vector<std::string>{"ORV_RoveRurare_Console: Backup failed: ### Abnormal "
                                       "Termination. Test restore failed."});
  }
}

// Too little room beside the backup file for a second copy of the database: the test
// restore is skipped with a warning, and the run goes on to copy its archive.
TEST_F(ProofRunTest, TooLittleSpaceForTheTestRestoreSkipsItWithAWarning) {
  WriteSettings({{settings_key::kTestRestore, "1"}});
  env_.free_bytes = 1000;  // every free-space answer; the destination's too
  env_.network = true;     // so the destination's space check lets the copy go
  Outcome outcome = RunOnce();
  EXPECT_FALSE(outcome.state->FailureFlag) << ::testing::PrintToString(outcome.log);
  const std::string backup_size =
      std::to_string(FileContents(BackupFileOf(program_.path())).size());
  EXPECT_TRUE(Contains(outcome.log, "WARNING: Test restore skipped: 1000 bytes free in " +
                                        program_.path() + "/backup/, twice the backup file's " +
                                        backup_size + " bytes needed."))
      << ::testing::PrintToString(outcome.log);
  EXPECT_FALSE(Contains(outcome.log, "Test restore of ORVBackup.fbk started."));
  EXPECT_EQ(outcome.status["test_restore"], "skipped");
  EXPECT_EQ(outcome.status["result"], "success");
  ExpectNoTemporaryDatabase();
}

}  // namespace
}  // namespace orv
