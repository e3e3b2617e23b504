#include "console/run_log.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace orv
