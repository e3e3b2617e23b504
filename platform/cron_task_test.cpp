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

TEST(CronTaskTest, WhatTheFileTextHoldsIsReadBackWhateverTheTimeAndPaths) {
  const std::string odd = "/opt/odd $HOME `id` \"q\" \\b 'x' 100%/";
  const DailyTask tasks[] = {
      {"t", "/opt/orv3/ORV_RoveRurare_Console", 0, 0},
      {"t", "/opt/orv3/ORV_RoveRurare_Console", 2, 0},
      {"t", odd + "ORV_RoveRurare_Console", 9, 5},
      {"t", "/p", 12, 30},
      {"t", "/p", 23, 59},
  };
  for (const DailyTask& written : tasks) {
    const std::string run_folder = written.hour == 9 ? odd + "run" : "/var/lib/orv3-backup";
    DailyTask read{"kept", "", -1, -1};
    std::string read_folder;
    std::string reason;
    ASSERT_TRUE(ParseCronFileText(CronFileText(written, run_folder), &read, &read_folder, &reason))
        << reason;
    EXPECT_EQ(read.name, "kept");
    EXPECT_EQ(read.program, written.program);
    EXPECT_EQ(read.hour, written.hour);
    EXPECT_EQ(read.minute, written.minute);
    EXPECT_EQ(read_folder, run_folder);
  }
  // A time edited by hand without leading zeros, and blanks as cron allows them.
  DailyTask read;
  std::string folder, reason;
  ASSERT_TRUE(ParseCronFileText(
      "# a note\n\n30\t3  * * *\troot   cd \"/w\" && \"/p\" >/dev/null 2>&1  \n# end\n", &read,
      &folder, &reason))
      << reason;
  EXPECT_EQ(read.hour, 3);
  EXPECT_EQ(read.minute, 30);
  EXPECT_EQ(read.program, "/p");
  EXPECT_EQ(folder, "/w");
}

TEST(CronTaskTest, AFileThatIsNotADailyTaskAsWrittenIsRefusedWithWhy) {
  const std::string command = " root cd \"/w\" && \"/p\" >/dev/null 2>&1\n";
  struct Case {
    std::string text;
    const char* reason;
  } cases[] = {
      {"", "holds no schedule line"},
      {"# only a comment\n", "holds no schedule line"},
      {"00 02 * * *" + command + "30 03 * * *" + command, "holds more than one schedule line"},
      {"00 02 * * *" + command.substr(0, command.size() - 1),
       "ends without a line break, so cron ignores its last line"},
      {"00 02 * * *\n", "holds an incomplete schedule line"},
      {"@daily root /p\n", "holds an incomplete schedule line"},
      {"*/5 02 * * *" + command, "does not run at one time of the day"},
      {"00 2-4 * * *" + command, "does not run at one time of the day"},
      {"60 02 * * *" + command, "does not run at one time of the day"},
      {"00 24 * * *" + command, "does not run at one time of the day"},
      {"000 02 * * *" + command, "does not run at one time of the day"},
      {"00 02 * * 1-5" + command, "does not run every day"},
      {"00 02 1 * *" + command, "does not run every day"},
      {"00 02 * * * nobody cd \"/w\" && \"/p\" >/dev/null 2>&1\n", "does not run as root"},
      {"00 02 * * * root \"/p\" >/dev/null 2>&1\n",
       "runs a command the setup window did not write"},
      {"00 02 * * * root cd \"/w\" && \"/p\"\n", "runs a command the setup window did not write"},
      {"00 02 * * * root cd \"/w\" && \"/p\" >/dev/null 2>&1; rm -rf /\n",
       "runs a command the setup window did not write"},
      {"00 02 * * * root cd \"/w\" && \"/a%b\" >/dev/null 2>&1\n",
       "runs a command the setup window did not write"},
      {"00 02 * * * root cd \"/w\" && \"/a\\nb\" >/dev/null 2>&1\n",
       "runs a command the setup window did not write"},
      {"00 02 * * * root cd \"/w\" && \"/p >/dev/null 2>&1\n",
       "runs a command the setup window did not write"},
  };
  for (const Case& c : cases) {
    DailyTask read;
    std::string folder;
    std::string reason;
    EXPECT_FALSE(ParseCronFileText(c.text, &read, &folder, &reason)) << c.text;
    EXPECT_EQ(reason, c.reason) << c.text;
  }
}

TEST(CronTaskTest, TheTaskIsReadBackFromItsFileAndAMissingFileIsNoTask) {
  TestEnv env;
  env.scheduler_running = true;
  TempFolder cron, run;
  const std::string file = cron / "ORV3-Scheduled-Database-Backup";
  std::optional<DailyTask> task = DailyTask{};
  std::string reason;
  ASSERT_TRUE(ReadCronTask(&env, cron.path(), kTask.name, &task, &reason)) << reason;
  EXPECT_FALSE(task);

  ASSERT_TRUE(
      WriteCronTask(&env, cron.path(), run.path(), {kTask.name, kTask.program, 3, 30}, &reason));
  ASSERT_TRUE(ReadCronTask(&env, cron.path(), kTask.name, &task, &reason)) << reason;
  ASSERT_TRUE(task);
  EXPECT_EQ(task->name, kTask.name);
  EXPECT_EQ(task->program, kTask.program);
  EXPECT_EQ(task->hour, 3);
  EXPECT_EQ(task->minute, 30);

  // Another task's name has no file.
  ASSERT_TRUE(ReadCronTask(&env, cron.path(), "Other Task", &task, &reason));
  EXPECT_FALSE(task);

  // Something under the name that is not the file as written: why, with the file's name.
  cron.Write("ORV3-Scheduled-Database-Backup", "00 02 * * 1-5 root /p\n");
  EXPECT_FALSE(ReadCronTask(&env, cron.path(), kTask.name, &task, &reason));
  EXPECT_EQ(reason, file + " does not run every day");
  EXPECT_FALSE(task);
  ASSERT_TRUE(Env::Default()->RemoveFile(file));
  ASSERT_TRUE(Env::Default()->MakeFolder(file));
  EXPECT_FALSE(ReadCronTask(&env, cron.path(), kTask.name, &task, &reason));
  EXPECT_EQ(reason, file + " cannot be read: not a regular file (folder)");
}

}  // namespace
}  // namespace orv
