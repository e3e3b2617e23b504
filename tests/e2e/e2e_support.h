// Running the real console program as the scheduler starts it: copied into a program
// folder of its own and started from another current folder, with standard input closed.
// The run lasts its 14-second countdown.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orv {

// The environment the program is started with.
enum class RunEnvironment {
  kCLocale,  // the caller's environment with the C locale forced (LC_ALL=C, LANG empty)
  kEmpty,    // no variables at all, as cron may start a job
};

struct ConsoleRun {
  int exit_code = -1;
  std::string output;            // standard output
  bool log_found = false;        // ORV_Backup.log exists in the current folder
  std::vector<std::string> log;  // its lines, each ended by CR LF
  bool log_ends_with_crlf = false;
  std::chrono::system_clock::time_point start;  // when the program was started
  std::chrono::system_clock::time_point end;    // when it had ended, or was killed
  bool interrupted = false;                     // the interruption took place
  std::chrono::system_clock::time_point interrupt_time;
};

// Copies the built console program into program_folder; gives the copy's path.
std::string InstallConsoleProgram(const std::string& program_folder);

// Something done to a run while it works: as soon as its log (written as the run goes)
// holds a line that ends with mark, action is taken (when given) and signal is sent
// (when not 0); the run then has limit to end.
struct Interruption {
  std::string mark;
  int signal = 0;
  std::chrono::milliseconds limit{0};
  std::function<void()> action;
};

// The longest any run may last: one that has not ended by then is killed.
inline constexpr std::chrono::minutes kConsoleRunLimit{10};

// Copies the built console program into program_folder and runs it from current_folder,
// interrupted when asked. A program that cannot be started fails the test; one that
// outlives its limit is killed with SIGKILL and fails the test, with exit_code -1.
ConsoleRun RunConsoleProgram(const std::string& program_folder, const std::string& current_folder,
                             RunEnvironment environment = RunEnvironment::kCLocale,
                             const std::optional<Interruption>& interruption = std::nullopt);

}  // namespace orv
