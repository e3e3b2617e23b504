#include "console/restored_database.h"

#include <algorithm>
#include <iterator>

#include "console/pauses.h"
#include "fbaccess/fb_connection.h"
#include "fbaccess/fb_query.h"
#include "fbaccess/restore_service.h"
#include "platform/env.h"
#include "platform/error.h"
#include "platform/text.h"

namespace orv {
namespace {

std::string Joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

// A name as a quoted SQL identifier.
std::string QuotedIdentifier(const std::string& name) {
  std::string quoted = "\"";
  for (char c : name) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

}  // namespace

std::unique_ptr<TFBConnection> ConnectToDatabase(const ServerAccess& access,
                                                 const std::string& database) {
  auto connection = std::make_unique<TFBConnection>();
  connection->SetServer(access.server);
  connection->SetDatabase(database);
  connection->SetClientLibrary(access.client_library);
  connection->SetUsername(access.user);
  connection->SetPassword(access.password);
  connection->SetLoginPrompt(false);
  connection->OpenConnection();
  return connection;
}

std::vector<std::string> UserTables(TFBConnection& connection) {
  TFBQuery query;
  query.SetConnection(&connection);
  query.SetSQL(
      "SELECT RDB$RELATION_NAME AS TABLE_NAME FROM RDB$RELATIONS "
      "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$VIEW_BLR IS NULL");
  query.ExecuteSelect();
  std::vector<std::string> names;
  for (query.First(); !query.Eof(); query.Next()) {
    names.push_back(TrimText(query.FieldByName("TABLE_NAME").AsString()));
  }
  query.Close();
  std::sort(names.begin(), names.end());
  return names;
}

int64_t RowCount(TFBConnection& connection, const std::string& table) {
  TFBQuery query;
  query.SetConnection(&connection);
  query.SetSQL("SELECT COUNT(*) AS TABLE_ROWS FROM " + QuotedIdentifier(table));
  query.ExecuteSelect();
  const int64_t rows = query.Eof() ? 0 : std::stoll(query.FieldByName("TABLE_ROWS").AsString());
  query.Close();
  return rows;
}

bool IsOnline(TFBConnection& connection) {
  TFBQuery query;
  query.SetConnection(&connection);
  query.SetSQL("SELECT MON$SHUTDOWN_MODE AS SHUTDOWN_MODE FROM MON$DATABASE");
  query.ExecuteSelect();
  const bool online = !query.Eof() && query.FieldByName("SHUTDOWN_MODE").AsString() == "0";
  query.Close();
  return online;
}

std::string TableDifference(const std::vector<std::string>& restored,
                            const std::vector<std::string>& live) {
  std::vector<std::string> missing;
  std::vector<std::string> extra;
  std::set_difference(live.begin(), live.end(), restored.begin(), restored.end(),
                      std::back_inserter(missing));
  std::set_difference(restored.begin(), restored.end(), live.begin(), live.end(),
                      std::back_inserter(extra));
  std::string text = "the restored database lists " + std::to_string(restored.size()) +
                     " tables, the live database " + std::to_string(live.size());
  if (!missing.empty()) text += "; missing: " + Joined(missing);
  if (!extra.empty()) text += "; not in the live database: " + Joined(extra);
  return text;
}

void RestoreThroughServer(const ServerAccess& access, const std::string& backup,
                          const std::string& database,
                          const std::function<void(const std::string&)>& on_line) {
  Env* env = Env::Current();
  TFBRestoreService service;
  service.SetServer(access.server);
  service.SetUsername(access.user);
  service.SetPassword(access.password);
  service.SetClientLibrary(access.client_library);
  service.SetBackupFile(backup);
  service.SetDatabase(database);
  service.SetVerbose(true);
  service.AttachServiceManager();
  service.StartServiceAction();
  std::string error_line;
  auto note = [&](const std::string& line) {
    on_line(line);
    // A restore whose indices could not be activated ends "successfully" with the
    // database left offline: that is a failed restore here.
    if (error_line.empty() && (line.find("ERROR:") != std::string::npos ||
                               line.find("not online") != std::string::npos)) {
      error_line = line;
    }
  };
  while (service.ServiceStillRunning()) {
    // A stopped program waits no longer for the restore; the caller removes its database.
    if (env->StopRequested()) throw Error("stopped before the restore ended");
    std::string line = service.ReadServiceLine();
    if (line.empty()) {
      env->SleepMs(kServerPollMs);
    } else {
      note(line);
    }
  }
  for (std::string line; !(line = service.ReadServiceLine()).empty();) note(line);
  // The failure of a failed restore comes as the status of the next query.
  service.ServiceStillRunning();
  if (!error_line.empty()) throw Error(EscapeControlCharacters(error_line));
}

void RemoveRestoredDatabase(const ServerAccess& access, const std::string& path,
                            const std::string& live_path) noexcept {
  Env* env = Env::Current();
  FileInfo found;
  if (path.empty() || !env->GetFileInfo(path, &found)) return;
  // The server's account may put a link (or a second name of the live database) here:
  // the server would drop whatever it leads to.
  if (found.is_symlink) {
    env->RemoveFile(path);
    return;
  }
  FileInfo live;
  if (env->GetFileInfo(live_path, &live) && live.identity == found.identity) return;
  try {
    ConnectToDatabase(access, path)->DropDatabase();
  } catch (const std::exception&) {
    // Not a database the server can open: the file goes below.
  }
  if (env->GetFileInfo(path, &found) && !found.is_symlink) env->RemoveFile(path);
}

}  // namespace orv
