#include "console/run_driver.h"

#include <cstdlib>

#include "console/backup_stage.h"
#include "console/compress_stage.h"
#include "console/copy_stage.h"
#include "console/finish_run.h"
#include "console/format_stamp.h"
#include "console/run_log.h"
#include "fbaccess/fb_connection.h"
#include "fbaccess/fb_query.h"
#include "platform/env.h"
#include "platform/error.h"
#include "platform/path.h"
#include "platform/text.h"
#include "settings/settings_file.h"

namespace orv {
namespace {

[[noreturn]] void Stop(RunState& state, const std::string& message) {
  state.FailureFlag = true;
  FinishRun(state, message);
}

// A working file left by an earlier run must go, or a later stage would take the stale
// file for today's.
void DeletePriorFile(RunState& state, const std::string& path, const std::string& message) {
  Env* env = Env::Current();
  if (!env->FileExists(path)) return;
  std::string reason;
  if (!env->DeleteFile(path, &reason)) {
    state.RunLog.Stamped("### Could not delete " + path + ": " + reason);
    Stop(state, message);
  }
}

void Connect(RunState& state) {
  state.RunLog.Stamped("Connecting to database.");
  state.Connection = std::make_shared<TFBConnection>();
  state.NoticeQuery = std::make_shared<TFBQuery>();
  TFBConnection& connection = *state.Connection;
  try {
    connection.SetServer(state.Host + "/" + state.Port);
    connection.SetDatabase(state.DataPath);
    connection.SetClientLibrary(state.ClientLibrary);
    connection.SetUsername(DatabaseUserName);
    connection.SetPassword(DatabasePassword);
    connection.SetLoginPrompt(false);
    connection.OpenConnection();
  } catch (const Error& error) {
    state.RunLog.Stamped(std::string("### Could not connect to database: ") + error.TypeName() +
                         ": " + error.Message());
    Stop(state, "### Abnormal Termination. Database connection failed.");
  }
}

// Everything from the log header to the counter write-back; the caller's handler takes
// what it raises.
void RunSteps(RunState& state, bool& copied) {
  Env* env = Env::Current();
  state.RunLog.Plain("ORV Backup log for " + FormatStamp("mmm d, yyyy h:nn:ss AM/PM."));
  state.RunLog.Plain(std::string(65, '-'));
  state.RunLog.Stamped("Unattended Backup started.");
  state.ProgramFolder = FolderPartOf(env->ExecutablePath());
  state.RunLog.Stamped(std::string("Reading setup values from ") + SettingsFileName + ".");

  const std::string settings_path = state.ProgramFolder + SettingsFileName;
  if (!env->FileExists(settings_path)) {
    state.RunLog.BareStamped(std::string("### ") + SettingsFileName +
                             " not found. Run ORV3 Scheduled Backup Setup to create it.");
    Stop(state, "### Abnormal Termination.");
  }
  SettingsFile settings(settings_path);

  state.DestinationFolder = settings.ReadText(SettingsSection, "Backup Drive", "INVALID");
  if (state.DestinationFolder == "INVALID") {
    state.RunLog.BareStamped("### Config file incomplete. Run ORV3 Scheduled Backup Setup to fix.");
    Stop(state, "### Abnormal Termination.");
  }
  if (!env->DirectoryExists(state.DestinationFolder)) {
    ConsoleLine("*** Invalid backup destination. Can't continue.");
    state.RunLog.BareStamped("### Backup destination directory does not exist.");
    Stop(state, "### Abnormal Termination.");
  }

  state.Host = settings.ReadText(SettingsSection, "Host", "INVALID");
  state.Port = settings.ReadText(SettingsSection, "Port", "3050");
  state.ClientLibrary = settings.ReadText(SettingsSection, "ClientLibrary", "");
  state.DataPath = settings.ReadText(SettingsSection, "Data Path", "");
  if (state.Host == "INVALID" || state.DataPath.empty()) {
    state.RunLog.BareStamped(
        "### Connection info missing or incomplete. Run ORV3 Scheduled Backup Setup to fix.");
    Stop(state, "### Abnormal Termination. Missing database connection info.");
  }
  DeriveDocumentsFolder(state);

  Connect(state);

  state.NotifyUser = settings.ReadText(SettingsSection, "Backup Manager", "");
  if (state.NotifyUser.empty()) {
    state.RunLog.Stamped(
        "### User to notify not specified. Run ORV3 Scheduled Backup Setup to fix.");
    Stop(state, "### Abnormal Termination. Missing person to notify of backup status.");
  }
  state.RunLog.Stamped("User to notify (the Backup Administrator) will be " + state.NotifyUser +
                       ".");
  state.NotifyErrorsOnly = settings.ReadFlag(SettingsSection, "Backup Notify Errors Only", false);
  state.IncludeDocuments = settings.ReadFlag(SettingsSection, "Backup DocMan", false);
  state.BackupLimit = settings.ReadNumber(SettingsSection, "Backup Limit", 1);
  state.BackupNumber = settings.ReadNumber(SettingsSection, "Backup Number", 0);
  state.UseNumberedNames = state.BackupLimit > 0;
  state.NamingMode = settings.ReadText(SettingsSection, "Backup Naming Mode", "Numbered");
  if (state.BackupNumber >= state.BackupLimit) state.BackupNumber = 0;

  state.RunLog.Stamped("Attempting to delete prior .FBK file.");
  if (env->FileExists(state.ProgramFolder + BackupFileName)) {
    env->SleepMs(100);
    DeletePriorFile(state, state.ProgramFolder + BackupFileName,
                    "### Abnormal Termination. Can't delete prior .FBK file.");
  }
  state.RunLog.Stamped("Attempting to delete prior .ZIP file.");
  DeletePriorFile(state, ArchiveName, "### Abnormal Termination. Can't Delete prior .ZIP file.");
  env->SleepMs(100);

  RunDatabaseBackup(state);
  CompressBackup(state);
  CopyToDestination(state);
  copied = true;

  env->SleepMs(100);
  settings.WriteNumber(SettingsSection, "Backup Number", state.BackupNumber);
}

}  // namespace

bool IsLocalHost(const std::string& host) {
  std::string upper = UpperAscii(host);
  return upper == "LOCALHOST" || upper == "127.0.0.1" || upper == "::1" ||
         (!host.empty() && upper == UpperAscii(Env::Current()->HostName()));
}

void DeriveDocumentsFolder(RunState& state) {
  state.HostQualifiedPath =
      IsLocalHost(state.Host) ? state.DataPath : state.Host + kPathSeparator + state.DataPath;
  state.DocumentsFolder = FolderPartOf(state.HostQualifiedPath) + "DOCMAN";
}

void RunUnattendedBackup(RunState& state) {
  bool copied = false;
  try {
    RunSteps(state, copied);
  } catch (const ProcessExit&) {
    throw;
  } catch (const Error& error) {
    state.RunLog.Stamped(std::string(error.TypeName()) + ":  " + error.Message());
  } catch (const std::exception& error) {
    state.RunLog.Stamped(std::string("Exception:  ") + error.what());
  }
  // An error before the archive reached its destination leaves no backup: the run must
  // not end as a success.
  if (!copied) Stop(state, "### Abnormal Termination.");
  state.RunLog.Stamped("Completion message sent to " + state.NotifyUser + " via Buckslip.");
  FinishRun(state, LogStamp() + "Normal Program Termination.");
}

}  // namespace orv
