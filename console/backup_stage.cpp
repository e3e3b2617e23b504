#include "console/backup_stage.h"

#include <functional>
#include <memory>

#include "console/database_accounts.h"
#include "console/pauses.h"
#include "console/run_log.h"
#include "console/run_stop.h"
#include "console/unless_stopped.h"
#include "fbaccess/backup_service.h"
#include "platform/env.h"
#include "platform/error.h"
#include "platform/text.h"

namespace orv {
namespace {

// In service mode the server writes no error text into its lines; should one carry an
// error all the same, the backup has failed.
bool ReportsError(const std::string& line) {
  return line.find("ERROR:") != std::string::npos;
}

// Logs a server line, stamped and indented; remembers the first that reports an error.
void LogServerLine(RunState& state, const std::string& line, std::string& error_line) {
  state.RunLog.Stamped("  " + EscapeControlCharacters(line));
  if (error_line.empty() && ReportsError(line)) error_line = line;
}

}  // namespace

StageResult RunDatabaseBackup(RunState& state, BackupCompression& compression) {
  Env* env = Env::Current();
  ConsoleLine();
  ConsoleLine(state.Plan.include_documents
                  ? "Preparing Database including Document Manager files."
                  : "Preparing Database NOT including Document Manager files.");
  state.RunLog.Stamped("Running Firebird database backup.");
  const std::string backup_path = state.BackupFolder + BackupFileName;
  try {
    auto service = std::make_shared<TFBBackupService>();
    service->SetDatabase(state.Plan.data_path);
    service->SetUsername(BackupServiceUserName);
    service->SetPassword(ServicePasswordOf(state));
    service->SetBackupFile({backup_path});
    service->SetVerbose(true);
    service->SetClientLibrary(state.Plan.client_library);
    service->SetProtocol(TFBProtocol::TCP);
    service->SetLoginPrompt(false);
    service->SetServer(state.Plan.host + "/" + state.Plan.port);
    // Every call that reaches the server runs through CallUnlessStopped with what it
    // needs held shared, so that a server that stops answering cannot hold a stopped run.
    auto running = std::make_shared<bool>(false);
    auto line = std::make_shared<std::string>();
    auto call = [&service](std::function<void(TFBBackupService&)> work) {
      return CallUnlessStopped([service, work] { work(*service); });
    };
    if (!call([](TFBBackupService& s) {
          s.AttachServiceManager();
          s.StartServiceAction();
        })) {
      return StopEnding(state);
    }

    std::string error_line;
    for (;;) {
      if (!call([running](TFBBackupService& s) { *running = s.ServiceStillRunning(); })) {
        return StopEnding(state);
      }
      if (!*running) break;
      compression.Poll();
      // A stopped run leaves the server's backup to itself: the service is detached and
      // the unfinished file is removed with the working files.
      if (auto stop = StopEnding(state)) {
        call([](TFBBackupService& s) { s.DetachServiceManager(); });
        return stop;
      }
      if (!call([line](TFBBackupService& s) { *line = s.ReadServiceLine(); })) {
        return StopEnding(state);
      }
      if (line->empty()) {
        env->SleepMs(kServerPollMs);
      } else {
        LogServerLine(state, *line, error_line);
      }
    }
    // The flag turns off as soon as the server's work returns; its last lines, and the
    // failure of a failed backup, may still be waiting. Read to the end of the output.
    for (;;) {
      if (!call([line](TFBBackupService& s) { *line = s.ReadServiceLine(); })) {
        return StopEnding(state);
      }
      if (line->empty()) break;
      LogServerLine(state, *line, error_line);
    }
    // One more query collects a failure the server has not delivered yet, and the
    // service is let go.
    if (!call([](TFBBackupService& s) {
          s.ServiceStillRunning();
          s.DetachServiceManager();
        })) {
      return StopEnding(state);
    }
    if (!error_line.empty()) throw Error(error_line);
  } catch (const std::exception& error) {
    compression.Discard();
    state.RunLog.Stamped("### Backup service error: " + DescribeError(error));
    return AbnormalEnding("### Abnormal Termination. Backup service failed.");
  }
  if (!env->FileExists(backup_path)) {
    compression.Discard();
    return AbnormalEnding("### Abnormal Termination. Can't create new .FBK file.");
  }
  return std::nullopt;
}

}  // namespace orv
