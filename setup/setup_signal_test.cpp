// The real setup program, started as root on Qt's offscreen platform against the local
// Firebird server's sample database, ends on SIGTERM, SIGINT and SIGHUP as on closing
// its window, also once the client library is loaded and connected. A program that does
// not end within the bound is killed, so the test never hangs.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "fbaccess/fb_test_server.h"
#include "platform/test_env.h"

extern char** environ;

namespace orv {
namespace {

using Clock = std::chrono::steady_clock;

// How long the program may take to end after the signal, and how long the test waits
// for it to load the client library and connect.
constexpr auto kEndBound = std::chrono::seconds(10);
constexpr auto kLoadBound = std::chrono::seconds(30);

std::string MapsOf(pid_t pid) {
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  std::stringstream text;
  text << maps.rdbuf();
  return text.str();
}

// Whether the server lists an attachment of process pid to the sample database.
bool ServerListsAttachmentOf(pid_t pid) {
  const std::string sql = "SET HEADING OFF;\nSELECT COUNT(*) FROM MON$ATTACHMENTS";
  const CommandResult result =
      RunIsql(kSampleAlias, sql + " WHERE MON$REMOTE_PID = " + std::to_string(pid) + ";");
  std::istringstream in(result.output);
  int count = 0;
  return result.exit_code == 0 && (in >> count) && count > 0;
}

// Waits up to bound for pid to end; its exit status, or nullopt when it still runs.
std::optional<int> WaitForEnd(pid_t pid, Clock::duration bound) {
  Clock::time_point until = Clock::now() + bound;
  do {
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) return status;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  } while (Clock::now() < until);
  return std::nullopt;
}

class SetupSignalTest : public ::testing::TestWithParam<int> {};

TEST_P(SetupSignalTest, TheWindowEndsAsOnClosing) {
  const int signal = GetParam();
  TempFolder home;
  home.Write(".config/Quintara, Inc./Valdane Version 3.conf",
             "[Data Connection]\nAlias=ORVAPP\nHost=127.0.0.1\nPort=3050\n");
  std::vector<std::string> args = {"env",
                                   "-u",
                                   "PKEXEC_UID",
                                   "-u",
                                   "SUDO_UID",
                                   "HOME=" + home.path(),
                                   "QT_QPA_PLATFORM=offscreen",
                                   ORV_SETUP_PROGRAM};
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  ASSERT_EQ(::posix_spawnp(&pid, "env", nullptr, nullptr, argv.data(), environ), 0);

  // env replaces itself with the program: the client library appears in its maps once
  // discovery has loaded it, and the server lists the program's attachment once it has
  // connected, when the library's own handlers are in place; the user list follows.
  Clock::time_point until = Clock::now() + kLoadBound;
  bool loaded = false;
  bool connected = false;
  while (!connected && Clock::now() < until) {
    loaded = MapsOf(pid).find("libfbclient") != std::string::npos;
    connected = loaded && ServerListsAttachmentOf(pid);
    if (!connected) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_EQ(::kill(pid, signal), 0);
  std::optional<int> status = WaitForEnd(pid, kEndBound);
  if (!status) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
  EXPECT_TRUE(loaded) << "the program never loaded the client library";
  EXPECT_TRUE(connected) << "the server never listed the program's attachment";
  ASSERT_TRUE(status) << "still running " << kEndBound.count() << " s after the signal";
  EXPECT_TRUE(WIFEXITED(*status)) << "ended by a signal, not by closing: " << *status;
  EXPECT_EQ(WEXITSTATUS(*status), 0);
}

INSTANTIATE_TEST_SUITE_P(Signals, SetupSignalTest, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(sigabbrev_np(info.param));
                         });

}  // namespace
}  // namespace orv
