// RunPlan: what one console run is to do, decided once from the settings file with the
// bounds and defaults of settings/backup_settings.h. The run's stages read the plan,
// never the settings text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "settings/backup_settings.h"

namespace orv {

// How the destination archive is named.
enum class NamingScheme {
  kFixed,     // always ORV3BAK.ZIP ("Backup Limit" 0 or less, not dated)
  kNumbered,  // a ring ORV3BAK1.ZIP .. ORV3BAK<limit>.ZIP
  kDated,     // ORV3BAK_yyyymmdd_hhnn.ZIP, pruned after limit days
};

struct NamingPlan {
  NamingScheme scheme = NamingScheme::kNumbered;
  // "Backup Naming Mode" as written: only the exact text "Dated" selects dated names.
  std::string mode_text;
  // The mode is one an administrator means (exactly "Dated", "Numbered" or "Fixed"); any
  // other text ("dated", a typing slip) still names the archive, by the limit alone.
  bool mode_known = true;
  // "Backup Limit" as read (the default for a value that is no number) and as written,
  // to name a value that is no valid retention.
  int32_t limit = kDefaultBackupLimit;
  std::string limit_text;
  // The dated scheme's retention is a whole number of days from kShortestRetentionDays
  // to kLongestRetentionDays; any other prunes nothing.
  bool retention_valid = false;
  // "Backup Number": the last number of the ring used, 0 when it starts again.
  int32_t last_number = 0;
};

struct RunPlan {
  // "Backup Drive" as read, a value shorter than 3 characters made a drive's root where
  // the platform has drive letters ("E" becomes "E:\\"); "INVALID" when the file has none.
  std::string destination;
  // The file has no "Backup Drive" at all.
  bool destination_missing = false;
  NamingPlan naming;
  // Where the database is and how the run reaches it.
  std::string host;  // "INVALID" when the file has none
  std::string port;
  std::string client_library;
  std::string data_path;
  // The data path as seen from this machine: as written on a local host (IsLocalHost),
  // qualified with the host's name otherwise, which then names no file here.
  std::string local_data_path;
  // The application's "DOCMAN" folder beside the database file (local_data_path's folder).
  std::string documents_folder;
  // "Backup DocMan": the application's document folder goes into the archive too.
  bool include_documents = false;
  // "Backup Manager": the application user who receives the notice, and whether only a
  // failure is notified.
  std::string notify_user;
  bool notify_errors_only = false;
  // "Backup Test Restore".
  bool test_restore = false;
  // "Backup Compression Threads": 0 (or less) means one per online core.
  int32_t compression_threads = 0;
  // "Backup Time Limit" in minutes, cut to kLongestBackupTimeLimit; the value written when
  // it was cut (0 otherwise), for the warning that says so.
  int32_t time_limit_minutes = kDefaultBackupTimeLimit;
  int32_t time_limit_cut_from = 0;
  // "Backup Password File": the password's file, empty when the archive is not encrypted.
  std::string password_file;
  // Keys of the section that nobody reads, as BackupSettings holds them.
  std::vector<std::string> unknown_keys;
  size_t more_unknown_keys = 0;
};

// The console's plan from the settings as read with BackupSettings::ConsoleDefaults().
RunPlan PlanRun(const BackupSettings& settings);

// Whether host names this machine: "LOCALHOST" in any letter case, the loopback
// addresses "127.0.0.1" and "::1", or this machine's own host name.
bool IsLocalHost(const std::string& host);

}  // namespace orv
