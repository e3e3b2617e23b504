// Runs of the real console program whose database server stops answering part-way: the
// program talks to the local Firebird server through a relay that the test freezes, so
// every call the client library makes from then on waits for good. The run still ends,
// through its failed ending, when it is stopped: by a signal, and (only with
// ORV_LONG_TESTS=1, as it takes over a minute) by its time limit of one minute.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <thread>
#include <vector>

#include "console/test_support.h"
#include "fbaccess/fb_test_server.h"
#include "platform/env.h"
#include "platform/test_env.h"
#include "platform/test_relay.h"
#include "settings/backup_settings.h"
#include "tests/e2e/e2e_support.h"

namespace orv {
namespace {

// The relay freezes once the run has connected and is about to start the backup; it
// then starts the backup service through the frozen relay.
constexpr char kFreezeMark[] = "Attempting to delete prior .ZIP file.";
constexpr char kNoAnswer[] = "### Completion message NOT sent: the database did not answer in time";

class HungServerE2eTest : public ::testing::Test {
 protected:
  void WriteSettings(const ConsoleSettings& changes) {
    ConsoleSettings settings = CompleteConsoleSettings(db_.path(), destination_.path());
    settings[settings_key::kPort] = std::to_string(relay_.Port());
    ASSERT_TRUE(Env::Default()->WriteFileAtomic(program_ / "ORV_ConsoleBackup.ini",
                                                ConsoleSettingsText(settings, changes)));
  }

  // Runs the program, freezes the relay at kFreezeMark and, a moment later (the run is
  // waiting for the server by then), sends signal unless it is 0.
  ConsoleRun Run(int signal, std::chrono::seconds limit) {
    Interruption interruption{kFreezeMark, signal, limit, [&] {
                                relay_.Freeze();
                                std::this_thread::sleep_for(std::chrono::seconds(2));
                              }};
    return RunConsoleProgram(program_.path(), current_.path(), RunEnvironment::kCLocale,
                             interruption);
  }

  // The log's last lines without their stamps.
  static std::vector<std::string> LastLines(const ConsoleRun& run, size_t count) {
    std::vector<std::string> lines;
    for (size_t i = run.log.size() - std::min(count, run.log.size()); i < run.log.size(); ++i) {
      lines.push_back(Unstamped(run.log[i]));
    }
    return lines;
  }

  void ExpectNothingHalfMade() {
    EXPECT_EQ(EntryNames(destination_.path()), std::vector<std::string>{});
    EXPECT_EQ(EntryNames(current_.path()),
              (std::vector<std::string>{"ORV_Backup.log", "ORV_Backup.status", "stdout.txt"}));
  }

  DisposableDatabase db_{"full"};
  TestRelay relay_{3050};
  ProgramFolder program_;
  TempFolder current_;
  TempFolder destination_;
};

// The stop waits a few seconds for the call in progress and as long for the notice, then
// gives both up.
TEST_F(HungServerE2eTest, ASignalEndsARunWhoseServerStoppedAnswering) {
  WriteSettings({});
  const ConsoleRun run = Run(SIGTERM, std::chrono::seconds(30));
  ASSERT_TRUE(run.interrupted);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(LastLines(run, 3),
            (std::vector<std::string>{"Running Firebird database backup.", kNoAnswer,
                                      "### Abnormal Termination. Stopped by signal SIGTERM."}));
  EXPECT_NE(run.output.find("### Read ORV_Backup.log.\r\n"), std::string::npos) << run.output;
  ExpectNothingHalfMade();
}

TEST_F(HungServerE2eTest, TheTimeLimitEndsARunWhoseServerStoppedAnswering) {
  if (Env::Default()->GetEnvVar("ORV_LONG_TESTS") != "1") {
    GTEST_SKIP() << "set ORV_LONG_TESTS=1 to run";
  }
  WriteSettings({{settings_key::kBackupTimeLimit, "1"}});
  const ConsoleRun run = Run(0, std::chrono::minutes(2));
  ASSERT_TRUE(run.interrupted);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_LT(run.end - run.start, std::chrono::seconds(90));
  EXPECT_EQ(LastLines(run, 3), (std::vector<std::string>{
                                   "Running Firebird database backup.", kNoAnswer,
                                   "### Abnormal Termination. Time limit of 1 minutes reached."}));
  ExpectNothingHalfMade();
}

}  // namespace
}  // namespace orv
