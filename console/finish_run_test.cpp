#include "console/finish_run.h"

#include <gtest/gtest.h>

#include "console/log_file.h"
#include "console/run_log.h"
#include "console/test_support.h"

namespace orv {
namespace {

const std::string kClosing = "\r\n\r\nThis window closes automatically." + std::string(30, '>');

class FinishRunTest : public ::testing::Test {
 protected:
  FinishRunTest() {
    env_.SetLocalTime(2024, 3, 5, 14, 5, 9, 42);
    env_.locale = LocaleInfo::English();
  }

  TestEnv env_;
  CurrentFolder cwd_;
  RunState state_;
};

// The notice of a failed run names the log's failure lines, stamped and bare-stamped,
// and the final message, so that it says why without the log at hand.
TEST_F(FinishRunTest, AFailedEndingFailsTheRunAndTheNoticeSaysWhy) {
  state_.RunLog.Stamped("Unattended Backup started.");
  state_.RunLog.BareStamped("### Backup destination directory does not exist.");
  state_.RunLog.Stamped("  ### not at the start of the text");
  state_.RunLog.Stamped("### Could not delete /x: Permission denied");
  EXPECT_EQ(RunToExit([&] { FinishRun(state_, AbnormalEnding("### Abnormal Termination.")); }), 0);
  EXPECT_TRUE(state_.FailureFlag);
  EXPECT_EQ(env_.beeps, 1);
  EXPECT_NE(env_.console.find("### Read ORV_Backup.log.\r\n"), std::string::npos);
  EXPECT_EQ(state_.CompletionMessage,
            "UNATTENDED BACKUP FAILED March 5, 2024. Please read ORV_Backup.log.\r\n\r\n"
            "To change backup parameters, do a manual backup.\r\n\r\n"
            "### Backup destination directory does not exist.\r\n"
            "### Could not delete /x: Permission denied\r\n"
            "### Abnormal Termination.");
}

TEST_F(FinishRunTest, NormalMessageKeepsTheFlagAndNamesTheDestination) {
  state_.DestinationPath = "/backups/ORV3BAK2.ZIP";
  EXPECT_EQ(RunToExit([&] { FinishRun(state_, {LogStamp() + "Normal Program Termination."}); }), 0);
  EXPECT_FALSE(state_.FailureFlag);
  EXPECT_EQ(env_.beeps, 0);
  EXPECT_EQ(env_.console.find("### Read"), std::string::npos);
  EXPECT_EQ(state_.CompletionMessage,
            "March 5, 2024 Data backup SUCCEEDED. Backup file located at:\r\n"
            "  /backups/ORV3BAK2.ZIP\r\n\r\n"
            "To change backup parameters (e.g. who is notified, or backup destination) do a "
            "manual backup.");
}

// A stamped ending takes the time it closes the log, after the notice's line, so the
// log's times never run backwards.
TEST_F(FinishRunTest, AStampedEndingIsStampedWhenItClosesTheLog) {
  state_.Plan.notify_errors_only = true;
  RunToExit([&] { FinishRun(state_, {"Normal Program Termination.", false, true}); });
  EXPECT_EQ(ReadCrLfLines(cwd_ / "ORV_Backup.log"),
            (std::vector<std::string>{"[2:05:09.142 pm]: No completion message: errors only.",
                                      "[2:05:09.142 pm]: Normal Program Termination."}));
}

TEST_F(FinishRunTest, AFlagSetEarlierStaysSetOnANormalMessage) {
  state_.FailureFlag = true;
  RunToExit([&] { FinishRun(state_, {"Normal Program Termination."}); });
  EXPECT_TRUE(state_.FailureFlag);
  EXPECT_EQ(env_.beeps, 0);
}

TEST_F(FinishRunTest, ConsoleEndsWithTheCountdownAfterFourteenSeconds) {
  EXPECT_EQ(RunToExit([&] { FinishRun(state_, AbnormalEnding("### Abnormal Termination.")); }), 0);
  // Without a connection the notice cannot go out.
  EXPECT_EQ(env_.console,
            std::string(kNoConnectionNoticeConsole) + "### Read ORV_Backup.log.\r\n" + kClosing);
  // 100 ms before the log is written, 100 ms before the countdown, then 3 s, 30 x 0.3 s
  // and 2 s.
  EXPECT_EQ(env_.slept_ms, 100 + 100 + 3000 + 30 * 300 + 2000);
}

TEST_F(FinishRunTest, WritesTheLogWithCrLfAfterEveryLineAndReplacesAnOldOne) {
  cwd_.folder().Write("ORV_Backup.log",
                      "an older run's log that is longer than this one\r\n"
                      "and has a second line\r\n");
  state_.RunLog.Plain("first");
  state_.RunLog.Stamped("second");
  RunToExit([&] {
    FinishRun(state_, AbnormalEnding("### Abnormal Termination. Backup service failed."));
  });
  EXPECT_EQ(ReadCrLfLines(cwd_ / "ORV_Backup.log"),
            (std::vector<std::string>{"first", "[2:05:09.042 pm]: second",
                                      std::string("[2:05:09.142 pm]: ") + kNoConnectionNoticeLine,
                                      "### Abnormal Termination. Backup service failed."}));
  EXPECT_TRUE(state_.RunLog.Released());
  state_.RunLog.Stamped("too late");
  EXPECT_TRUE(state_.RunLog.Lines().empty());
}

TEST_F(FinishRunTest, AnEmptyMessageAddsNoLine) {
  state_.RunLog.Plain("only");
  state_.Plan.notify_errors_only = true;
  RunToExit([&] { FinishRun(state_, {}); });
  EXPECT_EQ(
      ReadCrLfLines(cwd_ / "ORV_Backup.log"),
      (std::vector<std::string>{"only", "[2:05:09.142 pm]: No completion message: errors only."}));
}

TEST_F(FinishRunTest, NotifyErrorsOnlySkipsTheNoticeOfAGoodRunOnly) {
  state_.Plan.notify_errors_only = true;
  RunToExit([&] { FinishRun(state_, {"Normal Program Termination."}); });
  EXPECT_EQ(env_.console.find("Buckslip"), std::string::npos);

  TestEnv env;
  RunState failed;
  failed.Plan.notify_errors_only = true;
  RunToExit([&] { FinishRun(failed, AbnormalEnding("### Abnormal Termination.")); });
  EXPECT_NE(env.console.find("Buckslip NOT Sent.\r\n"), std::string::npos);
}

}  // namespace
}  // namespace orv
