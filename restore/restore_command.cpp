#include "restore/restore_command.h"

namespace orv {

std::optional<RestoreCommand> ReadRestoreCommand(const std::vector<std::string>& arguments,
                                                 std::string* problem) {
  if (arguments.empty()) {
    *problem = "no command given";
    return std::nullopt;
  }
  RestoreCommand command;
  std::vector<std::string> operands;
  const std::string name = arguments[0];
  for (size_t i = 1; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (name == "list" && argument == "--verify" && !command.verify) {
      command.verify = true;
    } else if (name == "restore" && argument == "--documents" && command.documents.empty()) {
      if (i + 1 >= arguments.size() || arguments[i + 1].empty()) {
        *problem = "--documents needs a folder";
        return std::nullopt;
      }
      command.documents = arguments[++i];
    } else if (argument.starts_with("--")) {
      *problem = "unknown option " + argument;
      return std::nullopt;
    } else {
      operands.push_back(argument);
    }
  }
  if (name == "list" && operands.empty()) {
    command.action = RestoreAction::kList;
    return command;
  }
  if (name == "restore" && operands.size() == 2 && !operands[0].empty() && !operands[1].empty()) {
    command.action = RestoreAction::kRestore;
    command.archive = operands[0];
    command.new_database = operands[1];
    return command;
  }
  if (name == "list" || name == "restore") {
    *problem = name == "list" ? "list takes no archive or database"
                              : "restore takes an archive and a new database";
  } else {
    *problem = "unknown command " + name;
  }
  return std::nullopt;
}

}  // namespace orv
