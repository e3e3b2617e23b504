#include "console/run_driver.h"

#include <functional>

#include "console/backup_file_access.h"
#include "console/backup_folder.h"
#include "console/backup_stage.h"
#include "console/compress_stage.h"
#include "console/copy_stage.h"
#include "console/database_accounts.h"
#include "console/finish_run.h"
#include "console/leftovers.h"
#include "console/log_file.h"
#include "console/password_file.h"
#include "console/pauses.h"
#include "console/run_connection.h"
#include "console/run_log.h"
#include "console/run_stop.h"
#include "console/run_warning.h"
#include "console/settings_warnings.h"
#include "console/test_restore_stage.h"
#include "console/unless_stopped.h"
#include "fbaccess/client_library.h"
#include "fbaccess/fb_connection.h"
#include "fbaccess/fb_query.h"
#include "platform/env.h"
#include "platform/error.h"
#include "platform/format_stamp.h"
#include "platform/path.h"
#include "platform/text.h"
#include "platform/trusted_path.h"
#include "settings/backup_settings.h"

namespace orv {
namespace {

// Whether anything stands under the name, looked at without following a link.
bool EntryExists(const std::string& path) {
  FileInfo info;
  return Env::Current()->GetFileInfo(path, &info);
}

// A working file left by an earlier run must go, or a later stage would take the stale
// file for today's. Whatever stands under the name goes, a link itself (never what it
// leads to); the new file is then made only where nothing stands.
StageResult DeletePriorFile(RunState& state, const std::string& path, const std::string& message) {
  Env* env = Env::Current();
  if (!EntryExists(path)) return std::nullopt;
  std::string reason;
  if (env->RemoveFile(path, &reason)) return std::nullopt;
  state.RunLog.Stamped("### Could not delete " + EscapeControlCharacters(path) + ": " + reason);
  return AbnormalEnding(message);
}

StageResult Connect(RunState& state) {
  state.RunLog.Stamped("Connecting to database.");
  std::string reason;
  switch (OpenRunConnection(state, &reason)) {
    case ConnectOutcome::kOpened:
      return std::nullopt;
    case ConnectOutcome::kStopped:
      return StopEnding(state);
    case ConnectOutcome::kFailed:
      break;
  }
  state.RunLog.Stamped("### Could not connect to database: " + reason);
  return AbnormalEnding("### Abnormal Termination. Database connection failed.");
}

// The settings checks of a run, in their fixed order; the settings read so far go into
// the state.
StageResult CheckSettings(RunState& state) {
  if (state.Plan.destination == kInvalidSetting) {
    state.RunLog.BareStamped("### Config file incomplete. Run ORV3 Scheduled Backup Setup to fix.");
    state.RunLog.BareStamped(MissingDestinationLine(state.Plan));
    return AbnormalEnding("### Abnormal Termination.");
  }
  Env* env = Env::Current();
  // An unplugged disk or an unmounted share leaves its mount point an empty folder on the
  // system disk: an archive written there would be no backup that leaves the machine.
  if (!env->UnmountedVolumeOf(state.Plan.destination).empty()) {
    ConsoleLine("*** Invalid backup destination. Can't continue.");
    state.RunLog.BareStamped("### Backup destination " +
                             EscapeControlCharacters(state.Plan.destination) + " is not mounted.");
    return AbnormalEnding("### Abnormal Termination.");
  }
  if (!env->DirectoryExists(state.Plan.destination)) {
    ConsoleLine("*** Invalid backup destination. Can't continue.");
    state.RunLog.BareStamped("### Backup destination directory does not exist.");
    return AbnormalEnding("### Abnormal Termination.");
  }
  // The working archive in the current directory is deleted by the next run: a
  // destination that is the same folder would keep no backup at all.
  FileInfo destination;
  FileInfo current;
  if (env->GetFileInfo(state.Plan.destination, &destination) && env->GetFileInfo(".", &current) &&
      destination.identity == current.identity) {
    ConsoleLine("*** Invalid backup destination. Can't continue.");
    state.RunLog.BareStamped(
        "### Backup destination is the current directory, where the next run deletes the "
        "working archive.");
    return AbnormalEnding("### Abnormal Termination.");
  }

  if (state.Plan.host == kInvalidSetting || state.Plan.data_path.empty()) {
    state.RunLog.BareStamped(
        "### Connection info missing or incomplete. Run ORV3 Scheduled Backup Setup to fix.");
    return AbnormalEnding("### Abnormal Termination. Missing database connection info.");
  }
  return std::nullopt;
}

// The settings that matter once the database is reached.
StageResult TakeRunSettings(RunState& state) {
  if (state.Plan.notify_user.empty()) {
    state.RunLog.Stamped(
        "### User to notify not specified. Run ORV3 Scheduled Backup Setup to fix.");
    return AbnormalEnding("### Abnormal Termination. Missing person to notify of backup status.");
  }
  state.RunLog.Stamped("User to notify (the Backup Administrator) will be " +
                       state.Plan.notify_user + ".");
  state.BackupNumber = state.Plan.naming.last_number;
  return std::nullopt;
}

StageResult DeletePriorWorkingFiles(RunState& state) {
  Env* env = Env::Current();
  state.RunLog.Stamped("Attempting to delete prior .FBK file.");
  if (EntryExists(state.BackupFolder + BackupFileName)) {
    env->SleepMs(kStepPauseMs);
    if (auto failure = DeletePriorFile(state, state.BackupFolder + BackupFileName,
                                       "### Abnormal Termination. Can't delete prior .FBK file.")) {
      return failure;
    }
  }
  state.RunLog.Stamped("Attempting to delete prior .ZIP file.");
  if (auto failure = DeletePriorFile(state, ArchiveName,
                                     "### Abnormal Termination. Can't Delete prior .ZIP file.")) {
    return failure;
  }
  env->SleepMs(kStepPauseMs);
  return std::nullopt;
}

// Root runs and loads only what root alone can change: a run that would rely on anything
// else stops before it reads or loads it.
StageResult RefuseUnsafePlace(const std::string& unsafe_place) {
  if (unsafe_place.empty()) return std::nullopt;
  return AbnormalEnding("### Abnormal Termination. " + UnsafePermissionsText(unsafe_place));
}

// Everything from the log header to the counter write-back. Hands back the ending of a
// run that stops early; the caller's handler takes what it raises.
StageResult RunSteps(RunState& state, bool& copied) {
  Env* env = Env::Current();
  state.RunLog.Plain("ORV Backup log for " + FormatStamp("mmm d, yyyy h:nn:ss AM/PM."));
  state.RunLog.Plain(std::string(65, '-'));
  state.RunLog.Stamped("Unattended Backup started.");
  const std::string settings_path = state.ProgramFolder + kSettingsFileName;
  if (auto unsafe = RefuseUnsafePlace(FirstUnsafePlace({env->ExecutablePath(), settings_path}))) {
    return unsafe;
  }
  if (!state.RunLock) {
    return AbnormalEnding("### Abnormal Termination. Could not lock " +
                          EscapeControlCharacters(state.ProgramFolder + kRunLockFileName) + ": " +
                          TrimSystemReason(state.RunLockFailure) + ".");
  }
  state.RunLog.Stamped(std::string("Reading setup values from ") + kSettingsFileName + ".");

  if (!env->FileExists(settings_path)) {
    state.RunLog.BareStamped(std::string("### ") + kSettingsFileName +
                             " not found. Run ORV3 Scheduled Backup Setup to create it.");
    return AbnormalEnding("### Abnormal Termination.");
  }
  SettingsFile file(settings_path);
  const BackupSettings settings = ReadBackupSettings(file, BackupSettings::ConsoleDefaults());
  state.SettingsRead = true;
  state.Plan = PlanRun(settings);
  if (auto unsafe = RefuseUnsafePlace(UnsafeClientLibraryPlace(state.Plan.client_library))) {
    return unsafe;
  }
  state.ClientLibraryTrusted = true;
  if (auto ending = ReadArchivePassword(state)) return ending;
  if (state.Plan.time_limit_cut_from != 0) {
    LogWarning(state, std::string("\"") + settings_key::kBackupTimeLimit + "\" of " +
                          std::to_string(state.Plan.time_limit_cut_from) +
                          " minutes is more than ten years: " +
                          std::to_string(state.Plan.time_limit_minutes) + " minutes used.");
  }
  WarnOfSettings(state);
  StartTimeLimit(state, state.StartTime, state.Plan.time_limit_minutes);

  // Starts during the backup and ends in the compression stage; its thread is waited
  // for before this function returns, whatever way it returns.
  BackupCompression compression(state);
  using Step = std::function<StageResult()>;
  const Step steps[] = {
      [&] { return CheckSettings(state); },
      [&] {
        RemoveLeftovers(state);
        return StageResult();
      },
      [&] { return Connect(state); },
      [&] { return TakeRunSettings(state); },
      [&] { return WarnOfUnlistedNotifyUser(state); },
      [&] { return DeletePriorWorkingFiles(state); },
      [&] { return PrepareBackupFolder(state); },
      [&] { return RunDatabaseBackup(state, compression); },
      [&] { return CloseBackupFileToOthers(state); },
      [&] { return CompressBackup(compression); },
      [&] { return TestRestoreBackup(state); },
      [&] { return CopyToDestination(state); },
  };
  for (const Step& step : steps) {
    if (auto stop = StopEnding(state)) return stop;
    if (auto failure = step()) return failure;
  }
  copied = true;

  env->SleepMs(kStepPauseMs);
  try {
    WriteBackupNumber(file, state.BackupNumber);
  } catch (const EIniFileException& error) {
    // The archive stays where it was copied, but a counter that does not move would make
    // every later run overwrite the same numbered archive.
    state.RunLog.Stamped(std::string(error.TypeName()) + ":  " + error.Message());
    return AbnormalEnding("### Abnormal Termination. Backup Number not saved.");
  }
  return std::nullopt;
}

// The whole run up to its ending; errors that no step handles are logged here.
RunEnding RunToEnding(RunState& state) {
  bool copied = false;
  StageResult ending;
  try {
    ending = RunSteps(state, copied);
  } catch (const Error& error) {
    state.RunLog.Stamped(std::string(error.TypeName()) + ":  " + error.Message());
  } catch (const std::exception& error) {
    state.RunLog.Stamped(std::string("Exception:  ") + error.what());
  }
  if (!copied) {
    // A stop shows in the work in progress as a wait or a copy that gave up, or as the
    // error of a call that did: the stop is why the run ended. Any other error before
    // the archive reached its destination leaves no backup: no success either.
    if (auto stop = StopEnding(state)) {
      ending = stop;
    } else if (!ending) {
      ending = AbnormalEnding("### Abnormal Termination.");
    }
  }
  if (!ending) return RunEnding{"Normal Program Termination.", false, true};
  if (ending->stopped) RemoveWorkingFiles(state);
  // Monitoring shows why beside the final message, which often says only that it failed.
  if (ending->failed) ending->reason = state.RunLog.FirstFailureLine();
  return *ending;
}

}  // namespace

void RunUnattendedBackup(RunState& state) {
  Env* env = Env::Current();
  // First of all: the client library, loaded later, would take the stop signals for
  // itself and quietly close the connection, so the run would end as a success.
  env->CatchStopSignals();
  state.StartTime = env->Clock();
  StartTimeLimit(state, state.StartTime, kDefaultBackupTimeLimit);
  state.ProgramFolder = FolderPartOf(env->ExecutablePath());
  state.BackupFolder = state.ProgramFolder + kBackupFolderName + kPathSeparator;
  // One run at a time: a second one would share the counter, the working files and the
  // log of the first, so it leaves all of them alone. A lock that cannot be taken for
  // another reason ends the run once its log is started.
  bool busy = false;
  state.RunLock =
      env->LockFile(state.ProgramFolder + kRunLockFileName, &busy, &state.RunLockFailure);
  if (!state.RunLock && busy) {
    const std::string busy = "### Another backup run is in progress.";
    ConsoleLine(busy);
    env->WriteSystemLog(kConsoleProgramName, busy, true);
    env->ExitProcess(0);
  }
  std::string reason;
  StartLogFile(state.RunLog, &reason);
  FinishRun(state, RunToEnding(state));
}

}  // namespace orv
