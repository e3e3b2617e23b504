// The pauses of a run, named after why they are there. Most keep the pace that the
// administrators know from the run's console and log: a short break between steps, so
// that the console can be followed as it scrolls and the log's stamps stay comparable
// with those of earlier runs, and the closing countdown, which gives whoever watches the
// console time to read the outcome before the window closes. The others are waits for
// the server. Every pause ends early once the run must stop (Env::SleepMs). Together
// they take about 2.9 s of a run.
#pragma once

namespace orv {

// Between two steps of the run, as its log shows them.
inline constexpr int kStepPauseMs = 100;
// Between two questions to the server's service manager that had no line to give.
inline constexpr int kServerPollMs = 100;
// Before the copy starts (after the size figures on the console) and after it failed
// (before the failure lines), so that each stands on the console for a moment.
inline constexpr int kCopyPauseMs = 500;
// After the archive is complete, before it is closed and the copy begins.
inline constexpr int kArchiveDonePauseMs = 1000;
// The closing countdown: a pause after "This window closes automatically.", one ">" per
// tick, and a last pause before the process ends.
inline constexpr int kCountdownStartMs = 3000;
inline constexpr int kCountdownTicks = 30;
inline constexpr int kCountdownTickMs = 300;
inline constexpr int kCountdownEndMs = 2000;

}  // namespace orv
