#include "platform/windows_stop.h"

#include <windows.h>

#include <atomic>
#include <mutex>

namespace orv {
namespace {

// The event the handler recorded: 0 while none came, else the event's number plus one.
std::atomic<DWORD> g_stop_event{0};

BOOL WINAPI TakeConsoleEvent(DWORD event) {
  return HandleConsoleEvent(event);
}

// The hold is looked at this often, in case the process was left running on purpose.
constexpr int kHoldSliceMs = 100;

}  // namespace

void InstallConsoleEventHandler() {
  static std::once_flag once;
  std::call_once(once, [] { ::SetConsoleCtrlHandler(TakeConsoleEvent, TRUE); });
}

int HandleConsoleEvent(unsigned long event) {
  DWORD none = 0;
  g_stop_event.compare_exchange_strong(none, event + 1);
  if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
    // Returning lets the system end the process at once. The run sees the stop, ends
    // through its normal ending and ends the process itself, this thread with it.
    for (int held = 0; held < kStopHoldLimitMs; held += kHoldSliceMs) ::Sleep(kHoldSliceMs);
  }
  return TRUE;
}

std::string RecordedConsoleEvent() {
  const DWORD recorded = g_stop_event.load();
  return recorded == 0 ? std::string() : ConsoleEventName(recorded - 1);
}

std::string ConsoleEventName(unsigned long event) {
  switch (event) {
    case CTRL_C_EVENT:
      return "CTRL_C_EVENT";
    case CTRL_BREAK_EVENT:
      return "CTRL_BREAK_EVENT";
    case CTRL_CLOSE_EVENT:
      return "CTRL_CLOSE_EVENT";
    case CTRL_LOGOFF_EVENT:
      return "CTRL_LOGOFF_EVENT";
    case CTRL_SHUTDOWN_EVENT:
      return "CTRL_SHUTDOWN_EVENT";
    default:
      return "console event " + std::to_string(event);
  }
}

}  // namespace orv
