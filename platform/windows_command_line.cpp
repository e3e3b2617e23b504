#include "platform/windows_command_line.h"

namespace orv {

std::string QuotedArgument(const std::string& argument) {
  if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string::npos) {
    return argument;
  }
  std::string quoted = "\"";
  size_t backslashes = 0;
  for (const char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes before a quote are doubled, and the quote gets one of its own.
    quoted.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    quoted += c;
  }
  // Those before the closing quote are doubled too.
  quoted.append(backslashes * 2, '\\');
  return quoted + "\"";
}

std::string CommandLineOf(const std::vector<std::string>& argv) {
  std::string line;
  for (size_t i = 0; i < argv.size(); ++i) {
    if (i > 0) {
      line += ' ';
      line += QuotedArgument(argv[i]);
    } else if (argv[0].empty() || argv[0].find_first_of(" \t") != std::string::npos) {
      line += "\"" + argv[0] + "\"";
    } else {
      line += argv[0];
    }
  }
  return line;
}

}  // namespace orv
