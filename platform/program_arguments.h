// The command line of both programs. The scheduler and the menu entry start them without
// arguments, and that starts the program's work; "--help" and "--version" answer on
// standard output and end the program; anything else is refused with a usage line on
// standard error, before the program has done anything else.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace orv {

// What the command line asks of the program.
enum class ProgramRequest {
  kRun,      // no arguments: the program's work
  kHelp,     // "--help" alone
  kVersion,  // "--version" alone
  kUsageError,
};

// What a program says about itself.
struct ProgramAbout {
  std::string name;     // the program's file name, as its usage line names it
  std::string version;  // the package's version
  // What --help prints between the usage line and the options: what the program does
  // and its files, in paragraphs and lists of HelpListEntry, ending with a new line.
  std::string help;
  // What the usage line gives after the name; empty: "[--help | --version]".
  std::string usage;
};

// The usage line: the name and what it takes, ending with a new line.
std::string ProgramUsageLine(const ProgramAbout& about);

// Exit code of a refused command line.
inline constexpr int kUsageExitCode = 2;
// Where the explanations of a help text's lists begin.
inline constexpr size_t kHelpListColumn = 25;

// One entry of a help text's list: the name indented by two blanks, then what it is from
// kHelpListColumn on; each further line of what (after a new line) is indented as far. A
// name that reaches the column stands on a line of its own.
std::string HelpListEntry(const std::string& name, const std::string& what);

// The request of the arguments argv[1] .. argv[argc - 1].
ProgramRequest ReadProgramArguments(int argc, const char* const* argv);

// Answers a command line that asks for something other than the program's work, through
// Env: the help (the usage line, about.help and the options) or "<name> <version>" on
// standard output (exit code 0), or the usage line on standard error (kUsageExitCode).
// Gives the exit code then, and nothing when the program is to run.
std::optional<int> AnswerProgramArguments(int argc, const char* const* argv,
                                          const ProgramAbout& about);

}  // namespace orv
