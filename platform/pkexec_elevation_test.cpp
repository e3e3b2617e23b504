#include "platform/pkexec_elevation.h"

#include <gtest/gtest.h>

#include "platform/env.h"
#include "platform/test_env.h"

namespace orv {
namespace {

TEST(PkexecElevationTest, AnInstalledPolkitActionIsUsedForTheProgramItNames) {
  TestEnv env;
  TempFolder folder;
  const std::string program = folder / "ORV_RezoravOvudedUzide";
  const std::string policy = folder.Write("action.policy",
                                          "<policyconfig><action id=\"org.orv3.backup.setup\">\n"
                                          "<annotate key=\"org.freedesktop.policykit.exec.path\">" +
                                              program + "</annotate>\n</action></policyconfig>\n");
  EXPECT_TRUE(PolkitActionNamesProgram(&env, policy, program));
  EXPECT_FALSE(PolkitActionNamesProgram(&env, policy, program + "2"));
  EXPECT_FALSE(PolkitActionNamesProgram(&env, folder / "missing.policy", program));
  // pkexec finds the action by the program's path alone; the action keeps the display.
  env.env_vars["DISPLAY"] = ":7";
  EXPECT_EQ(ElevatedCommandLine(&env, program, true),
            (std::vector<std::string>{"pkexec", program}));
}

TEST(PkexecElevationTest, WithoutAnActionTheDisplayIsPassedOnAndOnlyARefusalFails) {
  struct Case {
    int pkexec_exit;  // negative: pkexec cannot be started
    bool started;
  };
  const Case cases[] = {{0, true}, {1, true}, {126, false}, {127, false}, {-1, false}};
  for (const Case& c : cases) {
    TestEnv env;
    TempFolder home;
    home.Write(".Xauthority", "");
    env.executable_path = "/opt/orv3/ORV_RezoravOvudedUzide";
    env.env_vars["DISPLAY"] = ":7";
    env.env_vars["XAUTHORITY"] = "";
    env.env_vars["HOME"] = home.path();
    env.env_vars["WAYLAND_DISPLAY"] = "";
    env.env_vars["XDG_RUNTIME_DIR"] = "/run/user/1000";
    env.process_exit_code = c.pkexec_exit;
    EXPECT_EQ(StartElevatedCopyThroughPkexec(&env), c.started) << c.pkexec_exit;
    ASSERT_EQ(env.processes.size(), 1u);
    EXPECT_EQ(
        env.processes[0],
        (std::vector<std::string>{
            "pkexec", "/usr/bin/env", "DISPLAY=:7", "XAUTHORITY=" + home.path() + "/.Xauthority",
            "XDG_RUNTIME_DIR=/run/user/1000", "/opt/orv3/ORV_RezoravOvudedUzide"}));
  }
}

}  // namespace
}  // namespace orv
