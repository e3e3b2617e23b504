#include "platform/program_arguments.h"

#include <string_view>

#include "platform/env.h"

namespace orv {

std::string ProgramUsageLine(const ProgramAbout& about) {
  return about.name + " " + (about.usage.empty() ? "[--help | --version]" : about.usage) + "\n";
}

std::string HelpListEntry(const std::string& name, const std::string& what) {
  const std::string indent(kHelpListColumn, ' ');
  std::string entry = "  " + name;
  entry += entry.size() < kHelpListColumn ? std::string(kHelpListColumn - entry.size(), ' ')
                                          : "\n" + indent;
  for (char c : what) entry += c == '\n' ? "\n" + indent : std::string(1, c);
  return entry + "\n";
}

ProgramRequest ReadProgramArguments(int argc, const char* const* argv) {
  if (argc <= 1) return ProgramRequest::kRun;
  if (argc > 2) return ProgramRequest::kUsageError;
  const std::string_view argument = argv[1];
  if (argument == "--help") return ProgramRequest::kHelp;
  if (argument == "--version") return ProgramRequest::kVersion;
  return ProgramRequest::kUsageError;
}

std::optional<int> AnswerProgramArguments(int argc, const char* const* argv,
                                          const ProgramAbout& about) {
  Env* env = Env::Current();
  switch (ReadProgramArguments(argc, argv)) {
    case ProgramRequest::kRun:
      return std::nullopt;
    case ProgramRequest::kHelp:
      env->WriteToConsole(
          "Usage: " + ProgramUsageLine(about) + "\n" + about.help + "\nOptions:\n" +
          HelpListEntry("--help", "print this text and end") +
          HelpListEntry("--version", "print the program's name and version and end"));
      return 0;
    case ProgramRequest::kVersion:
      env->WriteToConsole(about.name + " " + about.version + "\n");
      return 0;
    case ProgramRequest::kUsageError:
      break;
  }
  env->WriteConsoleError("usage: " + ProgramUsageLine(about));
  return kUsageExitCode;
}

}  // namespace orv
