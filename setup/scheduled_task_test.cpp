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
            "00 02 * * * root \"/opt/orv3/ORV_RoveRurare_Console\" >/dev/null 2>&1\n");
  EXPECT_NE(CronFileText(23, 59, "/x").find("\n59 23 * * * root \"/x\" >/dev/null 2>&1\n"),
            std::string::npos);
}

TEST(ScheduledTaskTest, CronCommandRunsTheProgramUnchangedAndSendsItsOutputNowhere) {
  // A program in a folder whose name holds every character the shell treats specially
  // inside double quotes; the cron line's command must start exactly that program, and
  // what it prints must not reach cron (which would mail it).
  TempFolder dir;
  std::string folder = dir / "odd $HOME `id` \"q\" \\b 'x' & ;";
  ASSERT_TRUE(Env::Default()->MakeFolder(folder));
  std::string marker = dir / "ran";
  std::string program =
      dir.Write(folder.substr(dir.path().size() + 1) + "/prog",
                "#!/bin/sh\ntouch '" + marker + "'\necho countdown\necho failure >&2\n");
  ASSERT_EQ(::chmod(program.c_str(), 0755), 0);
  // The command is what follows "MM HH * * * root " on the file's last line.
  std::string text = CronFileText(2, 0, program);
  std::string line = text.substr(text.rfind('\n', text.size() - 2) + 1);
  const std::string user = " root ";
  std::string command = line.substr(line.find(user) + user.size());
  command.pop_back();
  // Cron hands the command to the shell with its output collected; here it goes to a file.
  std::string output = dir / "output";
  int code = -1;
  ASSERT_TRUE(
      Env::Default()->RunProcess({"sh", "-c", "exec >'" + output + "' 2>&1; " + command}, &code));
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(Env::Default()->FileExists(marker));
  EXPECT_EQ(FileContents(output), "");
}

TEST(ScheduledTaskTest, NoFileIsWrittenWhereNoCronDaemonRuns) {
  TestEnv env;
  TempFolder program, cron;
  program.Write("ORV_RoveRurare_Console", "");
  std::string message;
  env.cron_running = false;
  EXPECT_FALSE(CreateScheduledTask(program.path() + "/", "02:00", cron.path(), &message));
  EXPECT_EQ(message, "no cron service is running: install and start the package cron");
  EXPECT_TRUE(EntryNames(cron.path()).empty());
  env.cron_running = true;
  EXPECT_TRUE(CreateScheduledTask(program.path() + "/", "02:00", cron.path(), &message));
  EXPECT_EQ(message, "");
  EXPECT_EQ(EntryNames(cron.path()), std::vector<std::string>{"ORV3-Scheduled-Database-Backup"});
}

TEST(ScheduledTaskTest, PercentSignsAreEscapedForCron) {
  // Cron turns an unescaped "%" into a line break that ends the command.
  EXPECT_EQ(CronQuotedPath("/opt/a%b/p"), "\"/opt/a\\%b/p\"");
}

}  // namespace
}  // namespace orv
