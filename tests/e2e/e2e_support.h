// Running the real console program as the scheduler starts it: copied into a program
// folder of its own and started from another current folder, with standard input closed.
// The run lasts its 14-second countdown.
#pragma once

#include <chrono>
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
  std::chrono::system_clock::time_point end;    // when it had ended
};

// Copies the built console program into program_folder; gives the copy's path.
std::string InstallConsoleProgram(const std::string& program_folder);

// Copies the built console program into program_folder and runs it from current_folder.
// A program that cannot be started fails the test.
ConsoleRun RunConsoleProgram(const std::string& program_folder, const std::string& current_folder,
                             RunEnvironment environment = RunEnvironment::kCLocale);

}  // namespace orv
