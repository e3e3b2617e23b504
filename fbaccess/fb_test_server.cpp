#include "fbaccess/fb_test_server.h"

#include <sys/wait.h>

#include <cstdio>
#include <stdexcept>

namespace orv {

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

CommandResult RunCommand(const std::string& command) {
  CommandResult result;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return result;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
  const int status = ::pclose(pipe);
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

ServerFolder::ServerFolder() {
  const CommandResult chown = RunCommand("chown firebird:firebird " + ShellQuote(folder_.path()));
  if (chown.exit_code != 0) throw std::runtime_error("chown failed: " + chown.output);
}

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

CommandResult RunIsql(const std::string& database, const std::string& sql, const std::string& user,
                      const std::string& password) {
  return RunCommand("printf '%s\\n' " + ShellQuote(sql) + " | ISC_USER=" + ShellQuote(user) +
                    " ISC_PASSWORD=" + ShellQuote(password) + " isql-fb -q -b " +
                    ShellQuote(std::string(kTestServer) + ":" + database));
}

}  // namespace orv
