// What the tests that run against the local Firebird server (set up by
// tools/firebird-up.sh) need: its address and logins, disposable databases, and a way
// to run the server's own command-line tools (gbak, isql-fb) as independent checks.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/test_env.h"

namespace orv {

inline constexpr const char* kTestServer = "127.0.0.1/3050";
inline constexpr const char* kSysdbaPassword = "Kplor38T";
inline constexpr const char* kAppUser = "ORVAPP";
inline constexpr const char* kAppPassword = "R&Tkqz41";
inline constexpr const char* kSampleAlias = "ORVAPP";
inline constexpr const char* kSampleDatabaseFile = "/var/lib/firebird/3.0/data/orvapp.fdb";

struct CommandResult {
  int exit_code = -1;
  std::string output;  // standard output and standard error together
};

// Runs a shell command line and collects what it prints.
CommandResult RunCommand(const std::string& command);

// Quotes text for a POSIX shell.
std::string ShellQuote(const std::string& text);

// A temporary folder that the server (user "firebird") can write, removed at the end.
class ServerFolder {
 public:
  ServerFolder();
  const std::string& path() const { return folder_.path(); }
  std::string operator/(const std::string& name) const { return folder_ / name; }

 private:
  TempFolder folder_;
};

// A temporary program folder laid out as the install lays it out: root's, open to readers
// and closed to writers, so that the server reaches the backup folder that a run makes
// inside it. Removed at the end.
class ProgramFolder {
 public:
  ProgramFolder();
  const std::string& path() const { return folder_.path(); }
  std::string operator/(const std::string& name) const { return folder_ / name; }

 private:
  TempFolder folder_;
};

// A new database made by tools/firebird-up.sh --create-db in its own server folder:
// kind "full" (the sample schema and rows), "no-buckslips" or "empty-dialect1".
class DisposableDatabase {
 public:
  explicit DisposableDatabase(const std::string& kind = "full");
  ~DisposableDatabase();
  const std::string& path() const { return path_; }
  const std::string& folder() const { return folder_.path(); }

 private:
  ServerFolder folder_;
  std::string path_;
};

// Restores a backup file with "gbak -c" into a new database at database (a path in a
// folder the server can write) on the test server; the result holds what gbak printed.
CommandResult RestoreWithGbak(const std::string& backup, const std::string& database);

// Runs SQL with isql-fb on database (path or alias) of the test server; the result's
// output holds what isql printed.
CommandResult RunIsql(const std::string& database, const std::string& sql,
                      const std::string& user = "SYSDBA",
                      const std::string& password = kSysdbaPassword);

// The words isql prints for a one-column query on database, in the order it prints them.
std::vector<std::string> IsqlColumn(const std::string& database, const std::string& sql);

// The value of the generator GEN_BUCKSLIPS_ID of database; -1 when it cannot be read.
int64_t GeneratorValue(const std::string& database);

}  // namespace orv
