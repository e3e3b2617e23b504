// FinishRun where the current folder is what Linux makes of it: a folder where a name is
// taken by a folder, a folder another account may write to, a volume that is full. Linux
// only (the system's reasons, the attacker's account, the mount).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "console/finish_run.h"
#include "console/log_file.h"
#include "console/run_log.h"
#include "console/test_support_posix.h"
#include "platform/test_mount.h"

namespace orv {
namespace {

const std::string kClosing = "\r\n\r\nThis window closes automatically." + std::string(30, '>');

class FinishRunPosixTest : public ::testing::Test {
 protected:
  FinishRunPosixTest() {
    env_.SetLocalTime(2024, 3, 5, 14, 5, 9, 42);
    env_.locale = LocaleInfo::English();
  }

  TestEnv env_;
  CurrentFolder cwd_;
  RunState state_;
};

TEST_F(FinishRunPosixTest, ALogThatCannotBeWrittenStillEndsTheRun) {
  std::filesystem::create_directory(cwd_ / "ORV_Backup.log");
  EXPECT_EQ(RunToExit([&] { FinishRun(state_, AbnormalEnding("### Abnormal Termination.")); }), 0);
  EXPECT_NE(env_.console.find("### Could not write ORV_Backup.log: Is a directory"),
            std::string::npos)
      << env_.console;
  EXPECT_EQ(env_.console.find("### Read"), std::string::npos) << "no log to read";
  EXPECT_TRUE(env_.console.ends_with(kClosing));
  EXPECT_TRUE(state_.FailureFlag);
}

// A current folder that another account may write to (a shared one): a link or another
// account's file planted under the names of the log and the status file is replaced by
// a file of the run's own; what a link leads to is never written, and another account's
// file does not choose who may read the new one.
TEST(PlantedCurrentFolderTest, WhatStandsUnderTheLogAndStatusNamesIsReplacedNotWrittenThrough) {
  TestEnv env;
  env.SetLocalTime(2024, 3, 5, 14, 5, 9, 42);
  AttackerFolder cwd;
  OpenTempFolder outside;
  const std::string victim = outside.Write("victim", "root's file\n");
  // The log as a link to root's file, the status file as a file of nobody's that all may
  // read and write.
  ASSERT_EQ(AsNobody("cd " + Quoted(cwd.path()) + " && ln -s " + Quoted(victim) +
                     " ORV_Backup.log && echo result=success > ORV_Backup.status && chmod 0666 "
                     "ORV_Backup.status"),
            0);
  const std::string previous = Env::Default()->CurrentDirectory();
  ASSERT_TRUE(Env::Default()->ChangeCurrentFolder(cwd.path()));
  RunState state;
  state.SettingsRead = true;
  std::string reason;
  EXPECT_TRUE(StartLogFile(state.RunLog, &reason)) << reason;
  state.RunLog.Stamped("Unattended Backup started.");
  EXPECT_EQ(RunToExit([&] { FinishRun(state, AbnormalEnding("### Abnormal Termination.")); }), 0);
  ASSERT_TRUE(Env::Default()->ChangeCurrentFolder(previous));

  EXPECT_EQ(FileContents(victim), "root's file\n");
  for (const char* name : {"ORV_Backup.status", "ORV_Backup.log"}) {
    struct stat st;
    ASSERT_EQ(::lstat((cwd / name).c_str(), &st), 0) << name;
    EXPECT_TRUE(S_ISREG(st.st_mode)) << name;
    EXPECT_EQ(st.st_uid, 0u) << name;
    EXPECT_EQ(st.st_mode & 0022, 0u) << name;
  }
  EXPECT_NE(FileContents(cwd / "ORV_Backup.status").find("result=failure\n"), std::string::npos);
  EXPECT_EQ(ReadCrLfLines(cwd / "ORV_Backup.log").back(), "### Abnormal Termination.");
  EXPECT_EQ(EntryNames(cwd.path()),
            (std::vector<std::string>{"ORV_Backup.log", "ORV_Backup.status"}));
}

// A current folder too full for even the first line of the log keeps the previous log
// as it was, instead of an empty file in its place.
TEST(FullCurrentFolderTest, ThePreviousLogStaysWhenNotALineCanBeWritten) {
  TestEnv env;
  TempFolder small;
  std::string reason;
  auto volume = TestMount::Tmpfs(small.path(), 64 * 1024, &reason);
  if (!volume) GTEST_SKIP() << "cannot mount a small volume: " << reason;
  small.Write("ORV_Backup.log", "the previous run's log\r\n");
  // Whatever room is left goes to a filler, so that no new byte fits.
  small.Write("filler", std::string(1 << 20, 'f'));
  const std::string previous = Env::Default()->CurrentDirectory();
  ASSERT_TRUE(Env::Default()->ChangeCurrentFolder(small.path()));
  RunState state;
  StartLogFile(state.RunLog, &reason);
  state.RunLog.Stamped("Unattended Backup started.");
  EXPECT_EQ(RunToExit([&] { FinishRun(state, AbnormalEnding("### Abnormal Termination.")); }), 0);
  ASSERT_TRUE(Env::Default()->ChangeCurrentFolder(previous));

  EXPECT_EQ(FileContents(small / "ORV_Backup.log"), "the previous run's log\r\n");
  EXPECT_NE(env.console.find("### Could not write ORV_Backup.log: No space left on device"),
            std::string::npos)
      << env.console;
  EXPECT_EQ(EntryNames(small.path()), (std::vector<std::string>{"filler", "ORV_Backup.log"}));
}

}  // namespace
}  // namespace orv
