// The copy stage's rules about the destination's name that differ where paths have drive
// letters: which part of it the network check is asked about, and the system drive's root
// named when a copy there fails. Runs in both builds; the expectations follow
// kDriveLetters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/copy_stage.h"
#include "console/run_state.h"
#include "platform/env.h"
#include "platform/test_env.h"

namespace orv {
namespace {

// Records the paths the network check is asked about.
class NetworkQuestions : public TestEnv {
 public:
  bool IsNetworkPath(const std::string& path) override {
    asked.push_back(path);
    return TestEnv::IsNetworkPath(path);
  }
  std::vector<std::string> asked;
};

// Without a working archive in the current directory, and with plenty of free space, the
// space check passes and the copy fails, whatever the destination.
class CopyDestinationTest : public ::testing::Test {
 protected:
  CopyDestinationTest() : saved_(env_.CurrentDirectory()) {
    env_.network = false;
    env_.free_bytes = int64_t{1} << 40;
    env_.ChangeCurrentFolder(cwd_.path());
    state_.Plan.naming.scheme = NamingScheme::kNumbered;
    state_.Plan.naming.mode_text = "Numbered";
  }
  ~CopyDestinationTest() override { env_.ChangeCurrentFolder(saved_); }

  NetworkQuestions env_;
  TempFolder cwd_;
  std::string saved_;
  RunState state_;
};

TEST_F(CopyDestinationTest, TheNetworkCheckIsAskedAboutTheFolderPartWhereThereAreDriveLetters) {
  const std::string sep(1, kPathSeparator);
  struct Case {
    std::string destination;
    std::string part_on_drive_letters;
  } cases[] = {
      {"E:" + sep + "Backups", "E:" + sep},
      {"E:" + sep + "Backups" + sep, "E:" + sep + "Backups" + sep},
      {sep + sep + "server" + sep + "share" + sep + "backups",
       sep + sep + "server" + sep + "share" + sep},
      {"E:backups", "E:"},
      {"backups", "."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.destination);
    env_.asked.clear();
    state_.Plan.destination = c.destination;
    EXPECT_TRUE(CopyToDestination(state_).has_value());
    const std::string part = kDriveLetters ? c.part_on_drive_letters : c.destination;
    EXPECT_EQ(env_.asked, std::vector<std::string>{env_.FullPath(part)});
  }
}

TEST_F(CopyDestinationTest, AFailedCopyToTheSystemDrivesRootSaysItIsIllegal) {
  const std::string sep(1, kPathSeparator);
  struct Case {
    std::string destination;
    bool illegal_on_drive_letters;
  } cases[] = {
      {"C:" + sep, true},
      // Only the exact text, the letter in upper case.
      {"c:" + sep, false},
      {"C:" + sep + sep, false},
      {"D:" + sep, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.destination);
    env_.console.clear();
    RunState state;
    state.Plan.destination = c.destination;
    state.Plan.naming.scheme = NamingScheme::kFixed;
    const StageResult ending = CopyToDestination(state);
    ASSERT_TRUE(ending.has_value());
    const std::string path = state.DestinationPath;
    EXPECT_EQ(path, c.destination.substr(0, 2) + sep + "ORV3BAK.ZIP");
    EXPECT_EQ(ending->message, "### Abnormal Termination. Copy to " + path + " failed.");
    const std::vector<std::string>& log = state.RunLog.Lines();
    ASSERT_FALSE(log.empty());
    if (kDriveLetters && c.illegal_on_drive_letters) {
      EXPECT_NE(env_.console.find("### Illegal Backup Destination \"" + c.destination + "\".\r\n"),
                std::string::npos)
          << env_.console;
      EXPECT_TRUE(log.back().ends_with("]: ### C: is an illegal backup destination."))
          << log.back();
    } else {
      const std::string failed = "### Could not copy ORV3BAK.ZIP to " + path + ". ";
      EXPECT_NE(env_.console.find(failed + "\r\n"), std::string::npos) << env_.console;
      EXPECT_TRUE(log.back().ends_with("]: " + failed)) << log.back();
      EXPECT_EQ(env_.console.find("Illegal"), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace orv
