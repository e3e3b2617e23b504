#include "console/run_status.h"

#include <gtest/gtest.h>

#include "console/finish_run.h"
#include "console/test_support.h"
#include "platform/test_local_time.h"

namespace orv {
namespace {

class RunStatusTest : public ::testing::Test {
 protected:
  RunStatusTest() {
    env_.SetLocalTime(2024, 3, 5, 14, 5, 9, 42);
    env_.locale = LocaleInfo::English();
  }
  TestEnv env_;
  CurrentFolder cwd_;
};

// Every ending leaves one system-log line; a run that read its settings leaves the status
// file, replacing the last one, with what monitoring needs to tell success from failure.
TEST_F(RunStatusTest, EveryEndingIsReportedToMonitoring) {
  RunEnding connection_failed =
      AbnormalEnding("### Abnormal Termination. Database connection failed.");
  connection_failed.reason = "### Could not connect to database: EFBError: \rrefused\r\nsocket";
  RunEnding reason_is_the_message = AbnormalEnding("### Abnormal Termination. Can't go on.");
  reason_is_the_message.reason = reason_is_the_message.message;
  struct Case {
    const char* name;
    bool settings_read;
    bool verified;
    TestRestoreOutcome restore;
    std::vector<std::string> warnings;
    RunEnding ending;
    std::string status;  // the lines after "finished"; empty: no status file written
    std::string system_log;
  } cases[] = {
      {"verified and test-restored",
       true,
       true,
       TestRestoreOutcome::kSucceeded,
       {},
       {"Normal Program Termination.", false, true},
       "archive=/backups/ORV3BAK2.ZIP\narchive_bytes=12345\nverified=yes\ntest_restore=yes\n"
       "warnings=0\nmessage=Normal Program Termination.\n",
       "ORV_RoveRurare_Console: Backup succeeded: /backups/ORV3BAK2.ZIP, 12345 bytes, verified: "
       "yes, test restore: yes."},
      {"test restore skipped, with warnings",
       true,
       true,
       TestRestoreOutcome::kSkipped,
       {"WARNING: Test restore skipped.", "WARNING: Unknown key."},
       {"Normal Program Termination.", false, true},
       "archive=/backups/ORV3BAK2.ZIP\narchive_bytes=12345\nverified=yes\n"
       "test_restore=skipped\nwarnings=2\nmessage=Normal Program Termination.\n",
       "ORV_RoveRurare_Console: Backup succeeded: /backups/ORV3BAK2.ZIP, 12345 bytes, verified: "
       "yes, test restore: skipped, with 2 warning(s)."},
      {"failed before the copy, with its reason and a warning",
       true,
       false,
       TestRestoreOutcome::kNotRun,
       {"WARNING: Unknown key."},
       connection_failed,
       "archive=\narchive_bytes=0\nverified=no\ntest_restore=no\nwarnings=1\n"
       "message=### Could not connect to database: EFBError: \\x0Drefused\\x0D\\x0Asocket ### "
       "Abnormal Termination. Database connection failed.\n",
       "ORV_RoveRurare_Console: Backup failed with 1 warning(s): ### Could not connect to "
       "database: EFBError: \\x0Drefused\\x0D\\x0Asocket ### Abnormal Termination. Database "
       "connection failed."},
      {"failed with the final message as its reason",
       true,
       false,
       TestRestoreOutcome::kNotRun,
       {},
       reason_is_the_message,
       "archive=\narchive_bytes=0\nverified=no\ntest_restore=no\nwarnings=0\n"
       "message=### Abnormal Termination. Can't go on.\n",
       "ORV_RoveRurare_Console: Backup failed: ### Abnormal Termination. Can't go on."},
      {"failed before reading the settings",
       false,
       false,
       TestRestoreOutcome::kNotRun,
       {},
       AbnormalEnding("### Abnormal Termination."),
       "",
       "ORV_RoveRurare_Console: Backup failed: ### Abnormal Termination."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cwd_.folder().Write(StatusFileName, "result=success\nfinished=long ago\n");
    env_.system_log.clear();
    env_.SetLocalTime(2024, 3, 5, 14, 5, 9, 42);
    RunState state;
    state.StartTime = *env_.fixed_clock - std::chrono::seconds(95);
    state.SettingsRead = c.settings_read;
    state.Plan.notify_errors_only = true;
    state.DestinationPath = "/backups/ORV3BAK2.ZIP";
    state.ArchiveVerified = c.verified;
    state.ArchiveBytes = c.verified ? 12345 : 0;
    state.TestRestoreResult = c.restore;
    state.NoticeWarnings = c.warnings;
    const auto finishing = *env_.fixed_clock;
    EXPECT_EQ(RunToExit([&] { FinishRun(state, c.ending); }), 0);

    EXPECT_EQ(env_.system_log, std::vector<std::string>{c.system_log});
    const std::string status = FileContents(cwd_ / StatusFileName);
    if (c.status.empty()) {
      EXPECT_EQ(status, "result=success\nfinished=long ago\n") << "left as it was";
      continue;
    }
    EXPECT_EQ(status, std::string("result=") + (c.ending.failed ? "failure" : "success") +
                          "\nstarted=" + SystemIsoLocalTime(state.StartTime) +
                          "\nfinished=" + SystemIsoLocalTime(finishing) + "\n" + c.status);
    EXPECT_EQ(EntryNames(cwd_.folder().path()),
              (std::vector<std::string>{"ORV_Backup.log", "ORV_Backup.status"}))
        << "no temporary file left beside it";
  }
}

TEST_F(RunStatusTest, AStatusFileThatCannotBeWrittenIsNamedOnTheConsole) {
  env_.failing_writes.insert(StatusFileName);
  RunState state;
  state.SettingsRead = true;
  EXPECT_EQ(RunToExit([&] { FinishRun(state, AbnormalEnding("### Abnormal Termination.")); }), 0);
  EXPECT_NE(env_.console.find("### Could not write ORV_Backup.status: "), std::string::npos)
      << env_.console;
  EXPECT_EQ(env_.system_log.size(), 1u);
}

}  // namespace
}  // namespace orv
