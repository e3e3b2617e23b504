// TestProcess: a program a test starts and may stop, never waited for without a limit,
// so that a program that hangs fails its test instead of hanging the suite.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace orv {

class TestProcess {
 public:
  // Starts argv (argv[0] looked up on PATH) with the caller's environment, the default
  // handling of every signal and none blocked. A program that cannot start fails the test.
  explicit TestProcess(const std::vector<std::string>& argv);
  // Kills the program when it is still running.
  ~TestProcess();
  TestProcess(const TestProcess&) = delete;
  TestProcess& operator=(const TestProcess&) = delete;

  // Sends the program a signal.
  void Signal(int signal);
  // Waits at most limit for the program to end and gives its exit code (128 + the signal
  // number when a signal ended it); nothing while it is still running.
  std::optional<int> WaitAtMost(std::chrono::milliseconds limit);

 private:
  pid_t pid_ = -1;
};

}  // namespace orv
