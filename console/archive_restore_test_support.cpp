#include "console/archive_restore_test_support.h"

#include <sstream>

#include "fbaccess/fb_test_server.h"

namespace orv {
namespace {

// The non-empty lines of isql's output, trimmed.
std::vector<std::string> Values(const std::string& output) {
  std::vector<std::string> values;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);) {
    size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos) continue;
    size_t last = line.find_last_not_of(" \t\r");
    values.push_back(line.substr(first, last - first + 1));
  }
  return values;
}

}  // namespace

RestoredBackup RestoreBackupFromArchive(const std::string& archive, const std::string& password) {
  RestoredBackup result;
  ServerFolder folder;
  const std::string backup = folder / "extracted.fbk";
  const std::string database = folder / "restored.fdb";
  const std::string extract =
      password.empty() ? "unzip -p " + ShellQuote(archive)
                       : "7z e -so -p" + ShellQuote(password) + " " + ShellQuote(archive);
  CommandResult extracted = RunCommand(extract + " ORVBackup.fbk > " + ShellQuote(backup) +
                                       " && chmod 644 " + ShellQuote(backup));
  if (extracted.exit_code != 0) {
    result.problem = (password.empty() ? "unzip: " : "7z e: ") + extracted.output;
    return result;
  }
  CommandResult restored = RestoreWithGbak(backup, database);
  if (restored.exit_code != 0 || restored.output.find("not online") != std::string::npos) {
    result.problem = "gbak -c: " + restored.output;
    return result;
  }
  CommandResult producers =
      RunIsql(database, "SET HEADING OFF; SELECT PK_PRODUCERS FROM PRODUCERS ORDER BY 1;");
  CommandResult subjects =
      RunIsql(database, "SET HEADING OFF; SELECT SUBJECT FROM BUCKSLIPS ORDER BY PK_ID;");
  RunIsql(database, "DROP DATABASE;");
  if (producers.exit_code != 0 || subjects.exit_code != 0) {
    result.problem = "isql: " + producers.output + subjects.output;
    return result;
  }
  result.producers = Values(producers.output);
  result.subjects = Values(subjects.output);
  return result;
}

}  // namespace orv
