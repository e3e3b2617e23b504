// A database the server restores from a backup file, and the checks made of it: that it
// is online and holds the tables (and rows) of the live database. Shared by the run's
// test restore and the administrator's restore program.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace orv {

class TFBConnection;

// How the server is reached as its administrator: for the restore service and for
// attaching to a restored database.
struct ServerAccess {
  std::string server;  // "host/port"
  std::string client_library;
  std::string user;
  std::string password;
};

// An open connection to database (a path on the server's machine) through access, with
// no prompt. Raises the connection's errors.
std::unique_ptr<TFBConnection> ConnectToDatabase(const ServerAccess& access,
                                                 const std::string& database);

// The names of a database's own tables (no system tables, no views), sorted.
std::vector<std::string> UserTables(TFBConnection& connection);

// The number of rows of a table named as UserTables names it.
int64_t RowCount(TFBConnection& connection, const std::string& table);

// Whether the database is online. A restore whose backup file ends early stops without
// an error and leaves the new database shut down, as it was while being restored.
bool IsOnline(TFBConnection& connection);

// What one sorted list of tables has that the other lacks, in words: "the restored
// database lists N tables, the live database M; missing: ...; not in the live database:
// ...".
std::string TableDifference(const std::vector<std::string>& restored,
                            const std::vector<std::string>& live);

// Has the server restore backup into the new database (created only: a file already
// there fails the restore), with its verbose output, each line handed to on_line as it
// comes. Raises Error with the first line that reports an error or a database left
// offline, EFBError when the server refuses or the connection breaks, and Error once a
// stop is requested (Env::StopRequested), without waiting for the restore to end.
void RestoreThroughServer(const ServerAccess& access, const std::string& backup,
                          const std::string& database,
                          const std::function<void(const std::string&)>& on_line);

// Removes what a restore made at path: the server drops the database, and a file it
// cannot drop (a restore that broke off) is deleted. A link there is removed itself,
// never what it leads to, and a second name of the live database's file (live_path) is
// left alone. Never raises.
void RemoveRestoredDatabase(const ServerAccess& access, const std::string& path,
                            const std::string& live_path) noexcept;

}  // namespace orv
