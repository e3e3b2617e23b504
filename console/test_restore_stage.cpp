#include "console/test_restore_stage.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "console/database_accounts.h"
#include "console/pauses.h"
#include "console/run_stop.h"
#include "console/run_warning.h"
#include "fbaccess/fb_connection.h"
#include "fbaccess/fb_query.h"
#include "fbaccess/restore_service.h"
#include "platform/env.h"
#include "platform/error.h"
#include "platform/file_size.h"
#include "platform/path.h"
#include "platform/text.h"

namespace orv {
namespace {

// The names of a database's own tables (no system tables, no views), sorted.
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

std::string Joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

// Whether the database is online. A restore whose backup file ends early stops without
// an error and leaves the new database shut down, as it was while being restored.
bool IsOnline(TFBConnection& connection) {
  TFBQuery query;
  query.SetConnection(&connection);
  query.SetSQL("SELECT MON$SHUTDOWN_MODE AS SHUTDOWN_MODE FROM MON$DATABASE");
  query.ExecuteSelect();
  const bool online = !query.Eof() && query.FieldByName("SHUTDOWN_MODE").AsString() == "0";
  query.Close();
  return online;
}

// What one list of tables has that the other lacks, for the log.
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

// The temporary database, removed when the stage leaves its scope by any way: the
// server drops it, and a file the server cannot drop (a restore that broke off) is
// deleted.
class TemporaryDatabase {
 public:
  TemporaryDatabase(const RunState& state, std::string path)
      : state_(state), path_(std::move(path)) {}
  ~TemporaryDatabase() { Remove(); }
  TemporaryDatabase(const TemporaryDatabase&) = delete;
  TemporaryDatabase& operator=(const TemporaryDatabase&) = delete;

  const std::string& Path() const { return path_; }

  std::unique_ptr<TFBConnection> Connect() const {
    auto connection = std::make_unique<TFBConnection>();
    connection->SetServer(state_.Plan.host + "/" + state_.Plan.port);
    connection->SetDatabase(path_);
    connection->SetClientLibrary(state_.Plan.client_library);
    connection->SetUsername(BackupServiceUserName);
    connection->SetPassword(ServicePasswordOf(state_));
    connection->SetLoginPrompt(false);
    connection->OpenConnection();
    return connection;
  }

  void Remove() noexcept {
    Env* env = Env::Current();
    FileInfo found;
    if (path_.empty() || !env->GetFileInfo(path_, &found)) return;
    // The server's account may put a link (or a second name of the live database) here:
    // the server would drop whatever it leads to.
    if (found.is_symlink) {
      env->RemoveFile(path_);
      return;
    }
    FileInfo live;
    if (env->GetFileInfo(state_.Plan.local_data_path, &live) && live.identity == found.identity) {
      return;
    }
    try {
      Connect()->DropDatabase();
    } catch (const std::exception&) {
      // Not a database the server can open: the file goes below.
    }
    if (env->GetFileInfo(path_, &found) && !found.is_symlink) env->RemoveFile(path_);
  }

 private:
  const RunState& state_;
  std::string path_;
};

// A name for the temporary database in folder that nothing stands under and that nobody
// could know beforehand; empty when none can be made. The file that reserved the name
// goes again at once: the server refuses to restore over an existing file.
std::string NewDatabaseName(const std::string& folder) {
  Env* env = Env::Current();
  std::string path;
  if (!env->CreateTempFile(folder, TestRestoreDatabasePrefix, &path)) return std::string();
  return env->RemoveFile(path) ? path : std::string();
}

// The server restores backup into database; a failure is raised.
void RestoreThroughServer(const RunState& state, const std::string& backup,
                          const std::string& database) {
  Env* env = Env::Current();
  TFBRestoreService service;
  service.SetServer(state.Plan.host + "/" + state.Plan.port);
  service.SetUsername(BackupServiceUserName);
  service.SetPassword(ServicePasswordOf(state));
  service.SetClientLibrary(state.Plan.client_library);
  service.SetBackupFile(backup);
  service.SetDatabase(database);
  service.SetVerbose(true);
  service.AttachServiceManager();
  service.StartServiceAction();
  std::string error_line;
  auto note = [&](const std::string& line) {
    // A restore whose indices could not be activated ends "successfully" with the
    // database left offline: that is a failed restore here.
    if (error_line.empty() && (line.find("ERROR:") != std::string::npos ||
                               line.find("not online") != std::string::npos)) {
      error_line = line;
    }
  };
  while (service.ServiceStillRunning()) {
    // A stopped run waits no longer for the restore; its database is dropped below.
    if (env->StopRequested()) throw Error("the run was stopped");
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

}  // namespace

StageResult TestRestoreBackup(RunState& state) {
  if (!state.Plan.test_restore) return std::nullopt;
  Env* env = Env::Current();
  const std::string backup = state.BackupFolder + BackupFileName;
  const std::string folder = FolderPartOf(env->FullPath(backup));
  const int64_t backup_size = GetFileSize64(backup);
  int64_t free_bytes = 0;
  if (!env->FreeBytes(folder, &free_bytes)) free_bytes = 0;
  if (free_bytes < 2 * backup_size) {
    LogWarning(state, "Test restore skipped: " + std::to_string(free_bytes) + " bytes free in " +
                          EscapeControlCharacters(folder) + ", twice the backup file's " +
                          std::to_string(backup_size) + " bytes needed.");
    state.TestRestoreResult = TestRestoreOutcome::kSkipped;
    return std::nullopt;
  }

  state.RunLog.Stamped(std::string("Test restore of ") + BackupFileName + " started.");
  TemporaryDatabase restored(state, NewDatabaseName(folder));
  size_t tables = 0;
  try {
    if (restored.Path().empty()) throw Error("no name for the temporary database in " + folder);
    RestoreThroughServer(state, env->FullPath(backup), restored.Path());
    std::vector<std::string> restored_tables;
    {
      std::unique_ptr<TFBConnection> connection = restored.Connect();
      if (!IsOnline(*connection)) {
        throw Error("the restored database is not online: the restore did not complete");
      }
      restored_tables = UserTables(*connection);
    }
    if (!state.Connection) throw Error("no connection to the live database");
    const std::vector<std::string> live_tables = UserTables(*state.Connection);
    if (restored_tables != live_tables) throw Error(TableDifference(restored_tables, live_tables));
    tables = restored_tables.size();
  } catch (const std::exception& error) {
    if (auto stop = StopEnding(state)) return stop;
    state.RunLog.Stamped("### Test restore failed: " + DescribeError(error));
    return AbnormalEnding("### Abnormal Termination. Test restore failed.");
  }
  state.RunLog.Stamped("Test restore succeeded: " + std::to_string(tables) + " tables.");
  state.TestRestoreResult = TestRestoreOutcome::kSucceeded;
  return std::nullopt;
}

}  // namespace orv
