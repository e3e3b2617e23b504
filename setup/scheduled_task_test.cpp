#include "setup/scheduled_task.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/env.h"
#include "platform/test_env.h"

namespace orv {
namespace {

TEST(ScheduledTaskTest, CronFileNameHasOnlyCharactersCronAccepts) {
  EXPECT_EQ(CronFileName(), "ORV3-Scheduled-Database-Backup");
}

TEST(ScheduledTaskTest, CronLineRunsTheProgramAsRootAtTheTime) {
  EXPECT_EQ(CronFileText(2, 0, "/opt/orv3/ORV_RoveRurare_Console"),
            "# ORV3 Scheduled Database Backup: written by the backup setup program on every "
            "save.\n"
            "00 02 * * * root \"/opt/orv3/ORV_RoveRurare_Console\"\n");
  EXPECT_NE(CronFileText(23, 59, "/x").find("\n59 23 * * * root \"/x\"\n"), std::string::npos);
}

TEST(ScheduledTaskTest, QuotedPathRunsThroughTheShellUnchanged) {
  // A program in a folder whose name holds every character the shell treats specially
  // inside double quotes; the quoted path must start exactly that program.
  TempFolder dir;
  std::string folder = dir / "odd $HOME `id` \"q\" \\b 'x' & ;";
  ASSERT_TRUE(Env::Default()->CreateDirectory(folder));
  std::string marker = dir / "ran";
  std::string program = dir.Write(folder.substr(dir.path().size() + 1) + "/prog",
                                  "#!/bin/sh\ntouch '" + marker + "'\n");
  ASSERT_EQ(::chmod(program.c_str(), 0755), 0);
  int code = -1;
  ASSERT_TRUE(Env::Default()->RunProcess({"sh", "-c", CronQuotedPath(program)}, &code));
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(Env::Default()->FileExists(marker));
}

TEST(ScheduledTaskTest, PercentSignsAreEscapedForCron) {
  // Cron turns an unescaped "%" into a line break that ends the command.
  EXPECT_EQ(CronQuotedPath("/opt/a%b/p"), "\"/opt/a\\%b/p\"");
}

}  // namespace
}  // namespace orv
