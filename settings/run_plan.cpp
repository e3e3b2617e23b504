#include "settings/run_plan.h"

#include <optional>

#include "platform/env.h"
#include "platform/path.h"
#include "platform/text.h"

namespace orv {
namespace {

NamingPlan PlanNaming(const BackupSettings& settings) {
  NamingPlan naming;
  naming.mode_text = settings.naming_mode;
  naming.mode_known = settings.naming_mode == kDatedNamingMode ||
                      settings.naming_mode == kNumberedNamingMode ||
                      settings.naming_mode == kFixedNamingMode;
  naming.limit = settings.backup_limit;
  naming.limit_text = settings.backup_limit_text;
  if (settings.naming_mode == kDatedNamingMode) {
    naming.scheme = NamingScheme::kDated;
  } else {
    naming.scheme = naming.limit > 0 ? NamingScheme::kNumbered : NamingScheme::kFixed;
  }
  // A retention that is not what an administrator would write (a negative number, a
  // word, a number beyond reason) must not be taken as "keep nothing".
  const std::optional<int32_t> days = ParseSettingsNumber(naming.limit_text);
  naming.retention_valid =
      days && *days >= kShortestRetentionDays && *days <= kLongestRetentionDays;
  naming.last_number = settings.backup_number >= naming.limit ? 0 : settings.backup_number;
  return naming;
}

// "Backup Drive" as the run takes it: where paths may begin with a drive letter, a value
// shorter than 3 characters names a drive ("E" or "E:") and becomes its root ("E:\\").
std::string DestinationOf(const std::string& backup_drive) {
  if (kDriveLetters && backup_drive.size() < 3) return backup_drive + ":" + kPathSeparator;
  return backup_drive;
}

}  // namespace

bool IsLocalHost(const std::string& host) {
  std::string upper = UpperAscii(host);
  return upper == "LOCALHOST" || upper == "127.0.0.1" || upper == "::1" ||
         (!host.empty() && upper == UpperAscii(Env::Current()->HostName()));
}

RunPlan PlanRun(const BackupSettings& settings) {
  RunPlan plan;
  plan.destination = DestinationOf(settings.backup_drive);
  plan.destination_missing = settings.backup_drive_missing;
  plan.naming = PlanNaming(settings);
  plan.host = settings.host;
  plan.port = settings.port;
  plan.client_library = settings.client_library;
  plan.data_path = settings.data_path;
  // Without a host and a data path the run ends before it looks for either.
  if (plan.host != kInvalidSetting && !plan.data_path.empty()) {
    plan.local_data_path =
        IsLocalHost(plan.host) ? plan.data_path : plan.host + kPathSeparator + plan.data_path;
    plan.documents_folder = FolderPartOf(plan.local_data_path) + "DOCMAN";
  }
  plan.include_documents = settings.doc_man;
  plan.notify_user = settings.manager;
  plan.notify_errors_only = settings.notify_errors_only;
  plan.test_restore = settings.test_restore;
  plan.compression_threads = settings.compression_threads;
  plan.time_limit_minutes = settings.backup_time_limit;
  if (plan.time_limit_minutes > kLongestBackupTimeLimit) {
    plan.time_limit_cut_from = plan.time_limit_minutes;
    plan.time_limit_minutes = kLongestBackupTimeLimit;
  }
  plan.password_file = settings.password_file;
  plan.unknown_keys = settings.unknown_keys;
  plan.more_unknown_keys = settings.more_unknown_keys;
  return plan;
}

}  // namespace orv
