// RunState: the state of one unattended backup run, shared by the driver, the stages
// and FinishRun: the plan the run follows, what it holds (its log, lock, connection) and
// what became of it, together with the run's fixed names.
//
// Every field lives for the whole process: FinishRun ends the process, so nothing is
// torn down before it except what FinishRun itself releases (the log, the connection
// and the notice query).
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "console/archive_names.h"
#include "console/run_log.h"
#include "platform/env.h"
#include "settings/run_plan.h"

namespace orv {

class TFBConnection;
class TFBQuery;

// File names; a name without a folder lies in the process's current directory.
inline constexpr char BackupFileName[] = "ORVBackup.fbk";  // in BackupFolder
inline constexpr char ArchiveName[] = "ORV3BAK.ZIP";       // working archive
inline constexpr char LogFileName[] = "ORV_Backup.log";
// The file in ProgramFolder that a run holds locked: root's alone, so that no other
// account can take the lock and keep the nightly runs from starting.
inline constexpr char kRunLockFileName[] = "ORV_Backup.lock";
// The folder in ProgramFolder where the Firebird server writes the backup file.
inline constexpr char kBackupFolderName[] = "backup";
inline constexpr char TempArchiveName[] = "ORV3BAK_TEMP.ZIP";  // leftover removed after copy

// What became of the test restore: not asked for (or the run stopped before it), skipped
// for want of space, or passed.
enum class TestRestoreOutcome { kNotRun, kSkipped, kSucceeded };

struct RunState {
  // What the run is to do, decided once from the settings file when it is read; nothing
  // changes it afterwards. Until then it holds the console's defaults.
  RunPlan Plan = PlanRun(BackupSettings::ConsoleDefaults());

  // The run's log, saved by FinishRun.
  LogLines RunLog;
  // The run has failed: chooses the failure wording and whether the notice goes out.
  bool FailureFlag = false;

  // Folder of the running executable, ending with a separator.
  std::string ProgramFolder;
  // The lock on kRunLockFileName in ProgramFolder, held for the whole run, so that a
  // second run started meanwhile ends at once; and why it could not be taken, when it
  // was not for another run holding it.
  std::unique_ptr<FileLock> RunLock;
  std::string RunLockFailure;
  // ProgramFolder + kBackupFolderName, ending with a separator: the server's account may
  // write there, so that the program folder stays root's alone.
  std::string BackupFolder;

  // The run's one connection to the application database, and the query that writes
  // the completion notice. Created by the driver before connecting; released by
  // FinishRun.
  std::shared_ptr<TFBConnection> Connection;
  std::shared_ptr<TFBQuery> NoticeQuery;
  // The notice was left waiting for a database that did not answer: it still uses the
  // connection and the query, which then go with the process.
  bool NoticeAbandoned = false;

  // Counter of the numbered scheme, from the plan's last number once the settings are
  // taken; the copy stage advances it before naming, and the driver writes it back.
  int32_t BackupNumber = 0;

  // Name and full path of the archive in the destination folder (set by the copy stage).
  std::string DestinationFileName;
  std::string DestinationPath;
  bool DestinationIsNetwork = false;
  // The destination copy was read back and passed before it replaced anything; its size.
  bool ArchiveVerified = false;
  int64_t ArchiveBytes = 0;

  // What became of the test restore.
  TestRestoreOutcome TestRestoreResult = TestRestoreOutcome::kNotRun;

  // Whether the run got as far as reading its settings (only such a run writes the
  // status file).
  bool SettingsRead = false;
  // Whether the client library the plan names passed the check of who may change it:
  // only then may the run load it.
  bool ClientLibraryTrusted = false;
  // The password the archive's entries are encrypted with, read from the plan's password
  // file; empty when the archive is not encrypted. Never logged.
  std::string ArchivePassword;

  // Text of the completion notice, composed by FinishRun.
  std::string CompletionMessage;
  // The run's warnings (console/run_warning.h), one line each: the notice repeats them,
  // success or failure, and monitoring gets their number.
  std::vector<std::string> NoticeWarnings;

  // When the run started, and the time limit in force (the default until the plan's
  // replaces it): the run ends as failed once it has run this many minutes.
  std::chrono::system_clock::time_point StartTime;
  int32_t TimeLimitMinutes = 0;

  // A password for the server administrator's account in place of the program's own
  // (ServicePasswordOf); empty in the program. Tests set a wrong one to see a refused
  // login without touching the server.
  std::string ServicePasswordOverride;
};

}  // namespace orv
