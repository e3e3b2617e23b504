// The real programs' command lines: "--help" and "--version" answer on standard output
// and end, and any other argument is refused with a usage line on standard error and
// exit code 2; none of them starts the program's work. The console program is started as
// root from a current folder of its own, as the scheduler starts it, and must neither
// write there nor beside itself (no log, no status file, no lock, no backup folder) nor
// start its 14-second countdown. The setup program is started as an unprivileged user
// without a display, with a stand-in pkexec first on PATH that records any elevation.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "console/run_state.h"
#include "console/run_status.h"
#include "fbaccess/fb_test_server.h"
#include "platform/cron_task.h"
#include "platform/env.h"
#include "platform/test_env.h"
#include "platform/test_process.h"
#include "settings/backup_settings.h"
#include "tests/e2e/e2e_support.h"

namespace orv {
namespace {

// Far below the console's closing countdown: a program that started its work is killed.
constexpr std::chrono::seconds kAnswerLimit{10};

struct Answer {
  std::optional<int> exit_code;  // nothing: still running at the limit, and killed
  std::string output;
  std::string error;
};

class ProgramArgumentsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The unprivileged user reaches the stand-in and may write where it records, and in
    // the current folder, which must nevertheless stay empty.
    ASSERT_EQ(::chmod(dir_.path().c_str(), 0755), 0);
    dir_.Write("bin/pkexec", "#!/bin/sh\necho \"$@\" >>'" + Record() + "'\nexit 0\n");
    ASSERT_EQ(::chmod((dir_ / "bin").c_str(), 0755), 0);
    ASSERT_EQ(::chmod((dir_ / "bin/pkexec").c_str(), 0755), 0);
    for (const char* folder : {"current", "record", "program"}) {
      ASSERT_TRUE(Env::Default()->MakeFolder(dir_ / folder));
    }
    ASSERT_EQ(::chmod((dir_ / "current").c_str(), 0777), 0);
    ASSERT_EQ(::chmod((dir_ / "record").c_str(), 0777), 0);
    console_ = InstallConsoleProgram(dir_ / "program");
  }

  std::string Record() const { return dir_ / "record/pkexec-args"; }

  // The console program as cron starts it: as root, from the current folder.
  std::string ConsoleStart() const { return "LC_ALL=C exec " + ShellQuote(console_); }
  // The setup program as an unprivileged user, without a display or a home.
  std::string SetupStart() const {
    return "exec setpriv --reuid=65534 --regid=65534 --clear-groups env -i PATH=" +
           ShellQuote(dir_ / "bin") + ":/usr/bin:/bin " + ShellQuote(ORV_SETUP_PROGRAM);
  }

  Answer Run(const std::string& start, const std::vector<std::string>& arguments) {
    std::string command = "cd " + ShellQuote(dir_ / "current") + " && " + start;
    for (const std::string& argument : arguments) command += " " + ShellQuote(argument);
    command +=
        " >" + ShellQuote(dir_ / "output") + " 2>" + ShellQuote(dir_ / "error") + " </dev/null";
    TestProcess process({"/bin/sh", "-c", command});
    Answer answer;
    answer.exit_code = process.WaitAtMost(kAnswerLimit);
    answer.output = FileContents(dir_ / "output");
    answer.error = FileContents(dir_ / "error");
    return answer;
  }

  TempFolder dir_;
  std::string console_;
};

TEST_F(ProgramArgumentsTest, BothProgramsAnswerAndStartNothing) {
  struct Program {
    std::string name;
    std::string start;
    std::vector<std::string> help_mentions;  // besides the scheduled run's folder
  };
  const Program programs[] = {
      {kConsoleProgramName,
       ConsoleStart(),
       {kSettingsFileName, LogFileName, StatusFileName,
        std::string(kDailyRunFolder) + "/" + LogFileName,
        std::string(kDailyRunFolder) + "/" + StatusFileName}},
      {kSetupProgramName,
       SetupStart(),
       {kSettingsFileName, "/etc/cron.d/ORV3-Scheduled-Database-Backup", kConsoleProgramName}},
  };
  enum class Expect { kHelp, kVersion, kUsage };
  struct Case {
    std::vector<std::string> arguments;
    Expect expect;
  };
  const Case cases[] = {
      {{"--help"}, Expect::kHelp},
      {{"--version"}, Expect::kVersion},
      {{"--bogus"}, Expect::kUsage},
      {{"-platform", "offscreen"}, Expect::kUsage},
      {{"--help", "--help"}, Expect::kUsage},
  };
  for (const Program& program : programs) {
    for (const Case& c : cases) {
      std::string line = program.name;
      for (const std::string& argument : c.arguments) line += " " + argument;
      SCOPED_TRACE(line);
      const Answer answer = Run(program.start, c.arguments);
      const std::string usage = program.name + " [--help | --version]\n";
      switch (c.expect) {
        case Expect::kHelp:
          EXPECT_EQ(answer.exit_code, 0);
          EXPECT_TRUE(answer.output.starts_with("Usage: " + usage + "\n")) << answer.output;
          EXPECT_NE(answer.output.find(kDailyRunFolder), std::string::npos);
          for (const std::string& mention : program.help_mentions) {
            EXPECT_NE(answer.output.find(mention), std::string::npos) << mention;
          }
          EXPECT_EQ(answer.error, "");
          break;
        case Expect::kVersion:
          EXPECT_EQ(answer.exit_code, 0);
          EXPECT_EQ(answer.output, program.name + " " + ORV_VERSION + "\n");
          EXPECT_TRUE(std::regex_match(ORV_VERSION, std::regex(R"(\d+\.\d+\.\d+)")));
          EXPECT_EQ(answer.error, "");
          break;
        case Expect::kUsage:
          EXPECT_EQ(answer.exit_code, 2);
          EXPECT_EQ(answer.output, "");
          EXPECT_EQ(answer.error, "usage: " + usage);
          break;
      }
      EXPECT_EQ(EntryNames(dir_ / "current"), std::vector<std::string>{});
      EXPECT_EQ(EntryNames(dir_ / "program"), std::vector<std::string>{kConsoleProgramName});
      EXPECT_FALSE(Env::Default()->FileExists(Record())) << FileContents(Record());
    }
  }
}

// The restore program answers --help and --version as any account, before it looks at a
// file or the lock; a command line it does not understand gets its reason and the usage
// line, exit code 2.
TEST_F(ProgramArgumentsTest, TheRestoreProgramAnswersWithoutRootAndStartsNothing) {
  const std::string restore = dir_ / "program/orv3-restore";
  std::filesystem::copy_file(ORV_RESTORE_PROGRAM, restore);
  const std::string start =
      "exec setpriv --reuid=65534 --regid=65534 --clear-groups env -i " + ShellQuote(restore);
  const std::string usage =
      "usage: orv3-restore list [--verify] | restore ARCHIVE NEW_DATABASE [--documents FOLDER] "
      "| --help | --version\n";
  const struct {
    std::vector<std::string> arguments;
    int exit_code;
    std::string output_start;
    std::string error;
  } cases[] = {
      {{"--help"}, 0, "Usage: orv3-restore list [--verify] | restore ", ""},
      {{"--version"}, 0, std::string("orv3-restore ") + ORV_VERSION + "\n", ""},
      {{}, 2, "", "orv3-restore: no command given\n" + usage},
      {{"--bogus"}, 2, "", "orv3-restore: unknown command --bogus\n" + usage},
      {{"list", "--help"}, 2, "", "orv3-restore: unknown option --help\n" + usage},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const Answer answer = Run(start, c.arguments);
    EXPECT_EQ(answer.exit_code, c.exit_code);
    EXPECT_TRUE(answer.output.starts_with(c.output_start)) << answer.output;
    if (c.exit_code == 2) {
      EXPECT_EQ(answer.output, "");
    }
    EXPECT_EQ(answer.error, c.error);
    EXPECT_EQ(EntryNames(dir_ / "current"), std::vector<std::string>{});
    EXPECT_EQ(EntryNames(dir_ / "program"),
              (std::vector<std::string>{"orv3-restore", kConsoleProgramName}));
  }
}

}  // namespace
}  // namespace orv
