#include "platform/program_arguments.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/test_env.h"

namespace orv {
namespace {

const ProgramAbout kAbout{"ORV_Example", "9.8.7", "What the example does.\n", ""};
const char kHelp[] =
    "Usage: ORV_Example [--help | --version]\n\n"
    "What the example does.\n\n"
    "Options:\n"
    "  --help                 print this text and end\n"
    "  --version              print the program's name and version and end\n";

TEST(ProgramArgumentsTest, EachCommandLineGetsItsAnswer) {
  struct Case {
    std::vector<const char*> arguments;  // after the program's name
    std::optional<int> exit_code;        // nothing: the program runs
    std::string output;
    std::string error;
  };
  const std::string usage = "usage: ORV_Example [--help | --version]\n";
  const Case cases[] = {
      {{}, std::nullopt, "", ""},
      {{"--help"}, 0, kHelp, ""},
      {{"--version"}, 0, "ORV_Example 9.8.7\n", ""},
      {{"--run"}, 2, "", usage},
      {{"-h"}, 2, "", usage},
      {{"--HELP"}, 2, "", usage},
      {{"--help="}, 2, "", usage},
      {{""}, 2, "", usage},
      {{"--help", "--version"}, 2, "", usage},
      {{"--version", "extra"}, 2, "", usage},
  };
  for (const Case& c : cases) {
    std::vector<const char*> argv = {"/opt/orv3/ORV_Example"};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    std::string line;
    for (const char* argument : c.arguments) line += std::string(" [") + argument + "]";
    SCOPED_TRACE("arguments:" + line);
    TestEnv env;
    EXPECT_EQ(AnswerProgramArguments(static_cast<int>(argv.size()), argv.data(), kAbout),
              c.exit_code);
    EXPECT_EQ(env.console, c.output);
    EXPECT_EQ(env.console_error, c.error);
  }
}

TEST(ProgramArgumentsTest, HelpListEntriesLineUpTheirExplanations) {
  EXPECT_EQ(HelpListEntry("a.ini", "the settings\nbeside the program"),
            "  a.ini                  the settings\n"
            "                         beside the program\n");
  EXPECT_EQ(HelpListEntry("/etc/cron.d/a-long-name", "the daily start"),
            "  /etc/cron.d/a-long-name\n"
            "                         the daily start\n");
  EXPECT_EQ(HelpListEntry("/etc/cron.d/name-of-20", "x"), "  /etc/cron.d/name-of-20 x\n");
}

TEST(ProgramArgumentsTest, AProcessStartedWithoutEvenItsNameRuns) {
  const char* argv[] = {nullptr};
  EXPECT_EQ(ReadProgramArguments(0, argv), ProgramRequest::kRun);
}

}  // namespace
}  // namespace orv
