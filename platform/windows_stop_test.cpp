// The console's stop events on Windows. Under the tests Wine gives the process no console
// (AllocConsole and GenerateConsoleCtrlEvent fail there), so the system never calls the
// handler: each case calls it as the system would, from a thread of its own, in a child
// process, since the first event recorded lasts for the rest of the process.
#include "platform/windows_stop.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <thread>

#include "platform/windows_env.h"

namespace orv {
namespace {

TEST(WindowsStopTest, EventsAreNamedAsTheSystemNamesThem) {
  const struct {
    unsigned long event;
    const char* name;
  } cases[] = {
      {CTRL_C_EVENT, "CTRL_C_EVENT"},
      {CTRL_BREAK_EVENT, "CTRL_BREAK_EVENT"},
      {CTRL_CLOSE_EVENT, "CTRL_CLOSE_EVENT"},
      {CTRL_LOGOFF_EVENT, "CTRL_LOGOFF_EVENT"},
      {CTRL_SHUTDOWN_EVENT, "CTRL_SHUTDOWN_EVENT"},
      {7, "console event 7"},
  };
  for (const auto& c : cases) EXPECT_EQ(ConsoleEventName(c.event), c.name);
}

// Ctrl+C and Ctrl+Break are taken at once: the process goes on, and the first one is the
// stop the run reports.
TEST(WindowsStopDeathTest, TheFirstEventIsRecordedAndTheProcessGoesOn) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto handle_two = [] {
    Env* env = Env::Default();
    env->CatchStopSignals();
    if (!env->CaughtStopSignal().empty() || env->StopRequested()) std::exit(1);
    std::thread([] {
      if (HandleConsoleEvent(CTRL_BREAK_EVENT) != TRUE) std::exit(2);
      if (HandleConsoleEvent(CTRL_C_EVENT) != TRUE) std::exit(3);
    }).join();
    std::exit(env->CaughtStopSignal() == "CTRL_BREAK_EVENT" && env->StopRequested() ? 0 : 4);
  };
  EXPECT_EXIT(handle_two(), ::testing::ExitedWithCode(0), "");
}

// After close, logoff and shutdown the system ends the process once the handler returns:
// the handler holds on until the run, which sees the stop, has ended the process itself.
TEST(WindowsStopDeathTest, AClosingConsoleWaitsForTheRunsOwnEnding) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const unsigned long event : {CTRL_CLOSE_EVENT, CTRL_LOGOFF_EVENT, CTRL_SHUTDOWN_EVENT}) {
    SCOPED_TRACE(ConsoleEventName(event));
    auto run = [event] {
      Env* env = Env::Default();
      env->CatchStopSignals();
      std::thread([event] {
        HandleConsoleEvent(event);
        std::_Exit(9);  // what the system does once the handler has returned
      }).detach();
      while (!env->StopRequested()) ::Sleep(1);
      // The run's ending: its waits return at once, it writes its last words and ends.
      env->SleepMs(60000);
      std::fprintf(stderr, "ended by %s\n", env->CaughtStopSignal().c_str());
      env->ExitProcess(0);
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "ended by " + ConsoleEventName(event));
  }
}

}  // namespace
}  // namespace orv
