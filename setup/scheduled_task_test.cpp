#include "setup/scheduled_task.h"

#include <gtest/gtest.h>

#include "platform/env.h"
#include "platform/test_env.h"

namespace orv {
namespace {

TEST(ScheduledTaskTest, TheConsoleProgramBesideTheWindowIsScheduledAtTheTimeChosen) {
  TestEnv env;
  env.scheduler_running = true;
  TempFolder program, cron, run;
  env.cron_places = TestEnv::CronPlaces{cron.path(), run.path()};
  std::string message;
  EXPECT_FALSE(CreateScheduledTask(program.path() + "/", "02:00", &message));
  EXPECT_EQ(message, "Could not find ORV_RoveRurare_Console in " + program.path() +
                         "/. Make sure Setup is run from the same folder as the Console backup "
                         "app.");
  EXPECT_TRUE(EntryNames(cron.path()).empty());

  const std::string console = program.Write("ORV_RoveRurare_Console", "");
  EXPECT_TRUE(CreateScheduledTask(program.path() + "/", "23:07", &message));
  EXPECT_EQ(message, "");
  std::string text = FileContents(cron / "ORV3-Scheduled-Database-Backup");
  EXPECT_NE(text.find("\n07 23 * * * root cd \"" + run.path() + "\" && \"" + console + "\""),
            std::string::npos)
      << text;
}

}  // namespace
}  // namespace orv
