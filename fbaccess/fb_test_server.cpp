/*
 * Runs shell commands for tests against the local server and returns their exit code and combined
 * output. RunCommand hands the command to /bin/sh and redirects its output into a temporary file,
 * which it reads back and deletes. The other helpers build command lines from that, passing every
 * argument through ShellQuote. DisposableDatabase creates a database in a ServerFolder through a
 * script and drops it with RunIsql when destroyed. IsqlColumn splits isql output into words, and
 * GeneratorValue reads the first of those words as a number.
 */
#include "fbaccess/fb_test_server.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

#include "platform/env.h"

namespace orv {

// Wraps the text in single quotes and turns each embedded quote into '\'' (close, escaped quote,
// reopen), so it's becomes 'it'\''s'.
std::string ShellQuote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

// Runs through the real environment, whatever a test installed, so that injected
// faults never touch the helpers.
CommandResult RunCommand(const std::string& command) {
  Env* env = Env::Default();
  CommandResult result;
  std::string output_file;
  // When no temporary file can be made, the result keeps exit code -1 and empty output.
  if (!env->CreateTempFile(env->TempFolder(), "orvcmd", &output_file)) return result;
  int exit_code = -1;
  // The braces group the whole command, pipes and && included, so one redirection catches
  // everything it prints. If RunProcess fails, the exit code stays -1.
  if (env->RunProcess(
          {"/bin/sh", "-c", "{ " + command + "; } >" + ShellQuote(output_file) + " 2>&1"},
          &exit_code)) {
    result.exit_code = exit_code;
  }
  env->ReadFile(output_file, &result.output);
  env->RemoveFile(output_file);
  return result;
}

ServerFolder::ServerFolder() {
  // The folder is handed to the firebird account so the server can create files in it; a failed
  // chown throws with what chown printed.
  const CommandResult chown = RunCommand("chown firebird:firebird " + ShellQuote(folder_.path()));
  if (chown.exit_code != 0) throw std::runtime_error("chown failed: " + chown.output);
}

ProgramFolder::ProgramFolder() {
  folder_.OpenToReaders();
}

// path_ is built from folder_, which is declared first and so is already constructed here.
DisposableDatabase::DisposableDatabase(const std::string& kind) : path_(folder_ / "test.fdb") {
  const CommandResult made =
      RunCommand(std::string(ORV_SOURCE_DIR) + "/tools/firebird-up.sh --create-db " +
                 ShellQuote(path_) + " " + ShellQuote(kind));
  if (made.exit_code != 0) throw std::runtime_error("cannot create test database: " + made.output);
}

DisposableDatabase::~DisposableDatabase() {
  // Dropping waits for the server to let go of the file; the folder goes with TempFolder.
  RunIsql(path_, "DROP DATABASE;");
}

CommandResult RestoreWithGbak(const std::string& backup, const std::string& database) {
  return RunCommand("gbak -c -user SYSDBA -password " + ShellQuote(kSysdbaPassword) + " " +
                    ShellQuote(backup) + " " +
                    ShellQuote(std::string(kTestServer) + ":" + database));
}

CommandResult RunIsql(const std::string& database, const std::string& sql, const std::string& user,
                      const std::string& password) {
  return RunCommand("printf '%s\\n' " + ShellQuote(sql) + " | ISC_USER=" + ShellQuote(user) +
                    " ISC_PASSWORD=" + ShellQuote(password) + " isql-fb -q -b " +
                    ShellQuote(std::string(kTestServer) + ":" + database));
}

std::vector<std::string> IsqlColumn(const std::string& database, const std::string& sql) {
  // With headings off, isql prints only the values, one word per value for single-word columns.
  const CommandResult result = RunIsql(database, "SET HEADING OFF;\n" + sql + ";");
  EXPECT_EQ(result.exit_code, 0) << result.output;
  std::vector<std::string> words;
  std::istringstream in(result.output);
  std::string word;
  while (in >> word) words.push_back(word);
  return words;
}

int64_t GeneratorValue(const std::string& database) {
  const auto words = IsqlColumn(database, "SELECT GEN_ID(GEN_BUCKSLIPS_ID, 0) FROM RDB$DATABASE");
  // Returns -1 for empty output; std::stoll throws when the first word is not a number.
  return words.empty() ? -1 : std::stoll(words[0]);
}

}  // namespace orv
