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

// What pkexec 122 writes to standard error before it exits 127.
constexpr char kNotAuthorized[] =
    "Error executing command as another user: Not authorized\n\nThis incident has been "
    "reported.\n";
constexpr char kNoAgent[] =
    "Error executing command as another user: No authentication agent "
    "found.\n";
constexpr char kNoTerminalForItsOwnAgent[] =
    "Error creating textual authentication agent: Error opening current controlling terminal "
    "for the process (`/dev/tty'): No such device or address\n";
constexpr char kNoPolkit[] =
    "Error getting authority: Error initializing authority: Could not connect: No such file or "
    "directory\n";

TEST(PkexecElevationTest, WithoutAnActionTheDisplayIsPassedOnAndPkexecsAnswerSaysWhatBecameOfIt) {
  struct Case {
    int pkexec_exit;  // negative: pkexec cannot be started
    const char* error_output;
    ElevationOutcome outcome;
  };
  const Case cases[] = {
      {0, "", ElevationOutcome::kStarted},
      // The elevated copy's own code, and what it wrote, are its own.
      {1, kNoAgent, ElevationOutcome::kStarted},
      {126, "", ElevationOutcome::kDeclined},
      {127, kNotAuthorized, ElevationOutcome::kDeclined},
      {127, kNoAgent, ElevationOutcome::kNoAgent},
      {127, kNoTerminalForItsOwnAgent, ElevationOutcome::kNoAgent},
      {127, kNoPolkit, ElevationOutcome::kNotStarted},
      {-1, "", ElevationOutcome::kNotStarted},
  };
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
    env.process_error_output = c.error_output;
    EXPECT_EQ(StartElevatedCopyThroughPkexec(&env), c.outcome)
        << c.pkexec_exit << " " << c.error_output;
    ASSERT_EQ(env.processes.size(), 1u);
    EXPECT_EQ(
        env.processes[0],
        (std::vector<std::string>{
            "pkexec", "/usr/bin/env", "DISPLAY=:7", "XAUTHORITY=" + home.path() + "/.Xauthority",
            "XDG_RUNTIME_DIR=/run/user/1000", "/opt/orv3/ORV_RezoravOvudedUzide"}));
  }
}

TEST(PkexecElevationTest, TheAdviceNamesTheProgramAsAShellTakesIt) {
  // Installed where a shell takes the path as it is.
  const std::string plain =
      PkexecElevationAdvice(ElevationOutcome::kNoAgent, "/opt/orv3/ORV_RezoravOvudedUzide");
  EXPECT_TRUE(plain.ends_with("\r\rsudo -E /opt/orv3/ORV_RezoravOvudedUzide")) << plain;
  // A blank, a quote: one word in single quotes.
  const std::string odd = PkexecElevationAdvice(ElevationOutcome::kDeclined, "/opt/it's here/p");
  EXPECT_TRUE(odd.ends_with("\r\rpkexec '/opt/it'\\''s here/p'\rsudo -E '/opt/it'\\''s here/p'"))
      << odd;
}

}  // namespace
}  // namespace orv
