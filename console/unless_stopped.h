// Calls into the outside world that may never return (a database server that stopped
// answering holds the client library's call for good): each runs on a thread of its own
// while the run waits for it, so that a stopped run can end without it.
#pragma once

#include <chrono>
#include <functional>

namespace orv {

// How long a call may still take once the run must stop.
inline constexpr std::chrono::seconds kStopGrace{5};

// Runs call on a thread of its own and waits for it to return; an error it raises is
// raised again here. Once the run must stop (Env::StopRequested), the wait lasts at most
// grace longer: false then, and call is left running. A call must therefore hold
// (shared) everything it touches, since the caller goes on without it.
bool CallUnlessStopped(std::function<void()> call, std::chrono::milliseconds grace = kStopGrace);

}  // namespace orv
