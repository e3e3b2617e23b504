#include "console/backup_file_access.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "console/test_support_posix.h"
#include "platform/env.h"

namespace orv {
namespace {

mode_t ModeOf(const std::string& path) {
  struct stat st = {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

// The server's account (played by "nobody") owns the folder of the backup file and may
// put anything under its name. A finished regular file is closed to others; a link
// (which would aim root's change at a file of the attacker's choice) or a named pipe
// ends the run with the reason, and what the link leads to keeps its mode.
TEST(BackupFileAccessTest, AFinishedBackupFileIsClosedToOthersAndAnythingElseFailsTheRun) {
  struct Case {
    const char* name;
    std::string plant;  // shell commands run as nobody in the folder
    std::string reason;
  } cases[] = {
      {"regular file", "echo backup > ORVBackup.fbk && chmod 644 ORVBackup.fbk", ""},
      {"link to a file outside", "ln -s ../outside/secret ORVBackup.fbk",
       "not a regular file (symbolic link)"},
      {"named pipe", "mkfifo ORVBackup.fbk", "not a regular file (named pipe)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestEnv env;
    env.SetLocalTime(2024, 3, 5, 14, 5, 9, 42);
    CurrentFolder cwd;
    AttackerFolder program;
    const std::string secret = program / "../outside/secret";
    std::filesystem::create_directory(program / "../outside");
    ASSERT_TRUE(Env::Default()->WriteFileAtomic(secret, "root's"));
    ::chmod(secret.c_str(), 0644);
    ASSERT_EQ(AsNobody("cd " + Quoted(program.path()) + " && " + c.plant), 0);
    RunState state;
    state.BackupFolder = program.path() + "/";

    const bool went_on = RunStageToEnd(state, [&] { return CloseBackupFileToOthers(state); });

    const std::string path = program / "ORVBackup.fbk";
    EXPECT_EQ(went_on, c.reason.empty());
    EXPECT_EQ(ModeOf(secret), 0644u);
    if (went_on) {
      EXPECT_EQ(ModeOf(path), 0640u);
      EXPECT_EQ(AsNobody("cat " + Quoted(path) + " >/dev/null 2>&1"), 0) << "its owner reads it";
      continue;
    }
    const std::vector<std::string> log = ReadCrLfLines(cwd / LogFileName);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(),
              "### Abnormal Termination. Unusable backup file " + path + ": " + c.reason + ".");
  }
}

}  // namespace
}  // namespace orv
