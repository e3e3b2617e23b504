// The real setup program at start-up: without administrator rights it hands itself to
// pkexec and ends without a window; with them it never calls pkexec. A stand-in pkexec
// found first on PATH records how it was called.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/env.h"
#include "platform/test_env.h"

namespace orv {
namespace {

class SetupProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Open to the unprivileged user the first test runs as.
    ASSERT_EQ(::chmod(dir_.path().c_str(), 0777), 0);
    pkexec_ =
        dir_.Write("bin/pkexec", "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + Record() + "'\nexit 0\n");
    ASSERT_EQ(::chmod(pkexec_.c_str(), 0755), 0);
    ASSERT_EQ(::chmod((dir_ / "bin").c_str(), 0755), 0);
  }

  std::string Record() const { return dir_ / "pkexec-args"; }

  // Runs the program through the shell with the stand-in pkexec first on PATH.
  int Run(const std::string& prefix) {
    std::string command = prefix + " env -i PATH='" + dir_.path() + "/bin:/usr/bin:/bin' HOME='" +
                          dir_.path() + "' QT_QPA_PLATFORM=offscreen DISPLAY=:5 " +
                          ORV_SETUP_PROGRAM + " >/dev/null 2>&1";
    int code = -1;
    EXPECT_TRUE(Env::Default()->RunProcess({"sh", "-c", command}, &code));
    return code;
  }

  TempFolder dir_;
  std::string pkexec_;
};

TEST_F(SetupProgramTest, WithoutRightsTheProgramRestartsThroughPkexecAndEnds) {
  int code = Run("timeout 20 setpriv --reuid=65534 --regid=65534 --clear-groups");
  EXPECT_EQ(code, 0);
  std::string args;
  ASSERT_TRUE(Env::Default()->ReadFile(Record(), &args));
  std::string program(ORV_SETUP_PROGRAM);
  EXPECT_EQ(args, "/usr/bin/env\nDISPLAY=:5\n" + program + "\n");
}

TEST_F(SetupProgramTest, WithRightsTheProgramOpensItsWindowWithoutPkexec) {
  // The window stays open until someone closes it: still running after 3 seconds.
  int code = Run("timeout 3");
  EXPECT_EQ(code, 124);
  EXPECT_FALSE(Env::Default()->FileExists(Record()));
}

}  // namespace
}  // namespace orv
