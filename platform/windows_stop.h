// Stop requests on Windows: the console's events (Ctrl+C, Ctrl+Break, the console window
// closed, the user logging off, the system shutting down), taken by a handler that
// SetConsoleCtrlHandler installs. Windows only.
#pragma once

#include <string>

namespace orv {

// The longest the handler holds the process for an event after which the system ends
// it (close, logoff, shutdown): as long as the system waits at most, so that the run
// ends through its normal ending first.
inline constexpr int kStopHoldLimitMs = 20000;

// Installs HandleConsoleEvent as the process's console handler, once.
void InstallConsoleEventHandler();

// The handler: records the first event (later ones change nothing) and answers that it
// took it, so that the system's default handler does not end the process. For the events
// after which the system ends the process once the handler returns, it holds the calling
// thread (one the system started) until the process ends, at most kStopHoldLimitMs.
// Returns TRUE.
int HandleConsoleEvent(unsigned long event);

// The name of the first event recorded ("CTRL_C_EVENT"); empty while none came.
std::string RecordedConsoleEvent();

// The name of a console event: "CTRL_C_EVENT", "CTRL_BREAK_EVENT", "CTRL_CLOSE_EVENT",
// "CTRL_LOGOFF_EVENT", "CTRL_SHUTDOWN_EVENT", or "console event <number>".
std::string ConsoleEventName(unsigned long event);

}  // namespace orv
