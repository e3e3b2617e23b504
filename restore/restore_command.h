// The restore program's command line: what the administrator asks of it.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace orv {

enum class RestoreAction {
  kList,     // "list [--verify]"
  kRestore,  // "restore ARCHIVE NEW_DATABASE [--documents FOLDER]"
};

struct RestoreCommand {
  RestoreAction action = RestoreAction::kList;
  bool verify = false;       // list: read every archive back
  std::string archive;       // restore: a name that list gives, or a path
  std::string new_database;  // restore: the database to create
  std::string documents;     // restore: where the documents go; empty: not restored
};

// The command of the program's arguments (argv[1] onwards); nothing, with what is wrong in
// *problem, for any other command line ("--help" and "--version" are answered before).
std::optional<RestoreCommand> ReadRestoreCommand(const std::vector<std::string>& arguments,
                                                 std::string* problem);

}  // namespace orv
