#include "platform/cron_task.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/env.h"
#include "platform/test_attacker.h"
#include "platform/test_env.h"

namespace orv {
namespace {

const DailyTask kTask = {"ORV3 Scheduled Database Backup", "/opt/orv3/ORV_RoveRurare_Console", 2,
                         0};

TEST(CronTaskTest, TheFileRunsTheProgramAsRootAtTheTimeFromItsWorkingFolder) {
  EXPECT_EQ(CronFileName(kTask.name), "ORV3-Scheduled-Database-Backup");
  EXPECT_EQ(CronFileText(kTask, "/var/lib/orv3-backup"),
            "# ORV3 Scheduled Database Backup: written by the backup setup program on every "
            "save.\n"
            "00 02 * * * root cd \"/var/lib/orv3-backup\" && "
            "\"/opt/orv3/ORV_RoveRurare_Console\" >/dev/null 2>&1\n");
  EXPECT_NE(CronFileText({"t", "/x", 23, 59}, "/w").find("\n59 23 * * * root cd \"/w\" && \"/x\""),
            std::string::npos);
  // Cron turns an unescaped "%" into a line break that ends the command.
  EXPECT_EQ(CronQuotedPath("/opt/a%b/p"), "\"/opt/a\\%b/p\"");
}

TEST(CronTaskTest, TheCommandRunsTheProgramUnchangedInItsFolderAndSendsItsOutputNowhere) {
  // A program and a working folder whose names hold every character the shell treats
  // specially inside double quotes; the cron line's command must start exactly that
  // program there, and what it prints must not reach cron (which would mail it).
  TempFolder dir;
  const std::string odd = "odd $HOME `id` \"q\" \\b 'x' & ;";
  const std::string folder = dir / odd;
  const std::string run_folder = dir / ("run " + odd);
  ASSERT_TRUE(Env::Default()->MakeFolder(folder));
  ASSERT_TRUE(Env::Default()->MakeFolder(run_folder));
  const std::string marker = dir / "ran";
  const std::string program = dir.Write(
      odd + "/prog", "#!/bin/sh\npwd > '" + marker + "'\necho countdown\necho failure >&2\n");
  ASSERT_EQ(::chmod(program.c_str(), 0755), 0);
  // The command is what follows "MM HH * * * root " on the file's last line.
  const std::string text = CronFileText({"t", program, 2, 0}, run_folder);
  const std::string line = text.substr(text.rfind('\n', text.size() - 2) + 1);
  const std::string user = " root ";
  std::string command = line.substr(line.find(user) + user.size());
  command.pop_back();
  // Cron hands the command to the shell with its output collected; here it goes to a file.
  const std::string output = dir / "output";
  int code = -1;
  ASSERT_TRUE(
      Env::Default()->RunProcess({"sh", "-c", "exec >'" + output + "' 2>&1; " + command}, &code));
  EXPECT_EQ(code, 0);
  EXPECT_EQ(FileContents(marker), run_folder + "\n");
  EXPECT_EQ(FileContents(output), "");
}

TEST(CronTaskTest, TheWorkingFolderIsMadeRootsAloneAndAnUnsafeOneStopsTheSchedule) {
  TestEnv env;
  env.scheduler_running = true;
  TempFolder cron, places;
  std::string reason;
  const std::string file = cron / "ORV3-Scheduled-Database-Backup";

  const std::string run_folder = places / "orv3-backup";
  ASSERT_TRUE(WriteCronTask(&env, cron.path(), run_folder, kTask, &reason)) << reason;
  struct stat made {};
  ASSERT_EQ(::lstat(run_folder.c_str(), &made), 0);
  EXPECT_TRUE(S_ISDIR(made.st_mode));
  EXPECT_EQ(made.st_mode & 07777, 0700u);
  EXPECT_EQ(made.st_uid, 0u);
  EXPECT_EQ(FileContents(file), CronFileText(kTask, run_folder));

  // A working folder that another account may write is no place for a copy of the
  // database: the schedule is not written, and the earlier one stays.
  AttackerFolder theirs;
  EXPECT_FALSE(WriteCronTask(&env, cron.path(), theirs.path(), {"x", "/p", 3, 0}, &reason));
  EXPECT_EQ(reason.rfind("The run's working folder cannot be used. Unsafe permissions: " +
                             theirs.path() + " (nobody, ",
                         0),
            0u)
      << reason;
  EXPECT_EQ(FileContents(file), CronFileText(kTask, run_folder));
}

TEST(CronTaskTest, NothingIsWrittenWhereNoCronDaemonRunsOrTheProgramNameBreaksTheLine) {
  TestEnv env;
  TempFolder cron, run;
  std::string reason;
  env.scheduler_running = false;
  EXPECT_FALSE(WriteCronTask(&env, cron.path(), run.path(), kTask, &reason));
  EXPECT_EQ(reason, "no cron service is running: install and start the package cron");
  env.scheduler_running = true;
  EXPECT_FALSE(WriteCronTask(&env, cron.path(), run.path(), {"t", "/opt/a\nb/p", 2, 0}, &reason));
  EXPECT_EQ(reason,
            "The program folder /opt/a\nb/ cannot be scheduled: its name holds a line break.");
  EXPECT_TRUE(EntryNames(cron.path()).empty());
  EXPECT_TRUE(WriteCronTask(&env, cron.path(), run.path(), kTask, &reason));
  EXPECT_EQ(EntryNames(cron.path()), std::vector<std::string>{"ORV3-Scheduled-Database-Backup"});
}

}  // namespace
}  // namespace orv
