#include "console/test_restore_stage.h"

#include <memory>
#include <vector>

#include "console/database_accounts.h"
#include "console/restored_database.h"
#include "console/run_stop.h"
#include "console/run_warning.h"
#include "fbaccess/fb_connection.h"
#include "platform/env.h"
#include "platform/error.h"
#include "platform/file_size.h"
#include "platform/path.h"
#include "platform/text.h"

namespace orv {
namespace {

// How the test restore reaches the server: the server administrator's account.
ServerAccess ServiceAccessOf(const RunState& state) {
  return ServerAccess{state.Plan.host + "/" + state.Plan.port, state.Plan.client_library,
                      BackupServiceUserName, ServicePasswordOf(state)};
}

// The temporary database, removed when the stage leaves its scope by any way.
class TemporaryDatabase {
 public:
  TemporaryDatabase(const RunState& state, std::string path)
      : state_(state), path_(std::move(path)) {}
  ~TemporaryDatabase() {
    RemoveRestoredDatabase(ServiceAccessOf(state_), path_, state_.Plan.local_data_path);
  }
  TemporaryDatabase(const TemporaryDatabase&) = delete;
  TemporaryDatabase& operator=(const TemporaryDatabase&) = delete;

  const std::string& Path() const { return path_; }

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
    RestoreThroughServer(ServiceAccessOf(state), env->FullPath(backup), restored.Path(),
                         [](const std::string&) {});
    std::vector<std::string> restored_tables;
    {
      std::unique_ptr<TFBConnection> connection =
          ConnectToDatabase(ServiceAccessOf(state), restored.Path());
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
