#include "console/run_log.h"

#include <gtest/gtest.h>

#include "console/log_file.h"
#include "console/run_state.h"
#include "console/test_support.h"
#include "platform/test_env.h"

namespace orv {
namespace {

TEST(RunLogTest, LogStampsTakeTheClockOfTheEnvironment) {
  TestEnv env;
  env.SetLocalTime(2024, 3, 5, 0, 30, 0, 999);
  env.locale = LocaleInfo::English();
  EXPECT_EQ(LogStamp(), "[12:30:00.999 am]: ");
  EXPECT_EQ(BareLogStamp(), "12:30:00.999 am: ");
  env.SleepMs(1);
  EXPECT_EQ(LogStamp(), "[12:30:01.000 am]: ") << "every stamp is taken anew";
  env.locale->time_separator = ".";
  EXPECT_EQ(LogStamp(), "[12.30.01.000 am]. ");
}

// The log file grows as the run goes, so a run that dies leaves its lines behind; a line
// that cannot reach the file is written with the rest when the log is saved. One run's
// log is gone before the next starts, as on Windows a file another handle holds open
// cannot be replaced.
TEST(RunLogTest, LinesReachTheLogFileAsTheyAreMade) {
  TestEnv env;
  env.SetLocalTime(2024, 3, 5, 14, 5, 9, 42);
  env.locale = LocaleInfo::English();
  CurrentFolder cwd;
  cwd.folder().Write(LogFileName, "last night's log\r\n");
  std::string reason;
  {
    LogLines log;
    log.Plain("header");
    ASSERT_TRUE(StartLogFile(log, &reason)) << reason;
    EXPECT_EQ(FileContents(cwd / LogFileName), "header\r\n");
    log.Stamped("working");
    EXPECT_EQ(FileContents(cwd / LogFileName), "header\r\n[2:05:09.042 pm]: working\r\n");
  }

  env.file_faults.push_back({.prefix = LogFileName, .writes = true});
  LogLines failing;
  ASSERT_TRUE(StartLogFile(failing, &reason));
  failing.Plain("lost at first");
  EXPECT_FALSE(failing.WrittenThrough());
  env.file_faults.clear();
  ASSERT_TRUE(SaveLogFile(failing, &reason)) << reason;
  EXPECT_EQ(FileContents(cwd / LogFileName), "lost at first\r\n");
}

}  // namespace
}  // namespace orv
