#include "settings/backup_settings.h"

#include "platform/text.h"

namespace orv {

bool IsSettingsKey(std::string_view key) {
  for (std::string_view known : settings_key::kAll) {
    if (SameTextIgnoringCase(known, key)) return true;
  }
  return false;
}

BackupSettings BackupSettings::ConsoleDefaults() {
  BackupSettings defaults;
  defaults.host = kInvalidSetting;
  defaults.port = "3050";
  defaults.backup_drive = kInvalidSetting;
  defaults.naming_mode = kNumberedNamingMode;
  defaults.backup_limit = kDefaultBackupLimit;
  return defaults;
}

BackupSettings BackupSettings::SetupDefaults(int32_t shown_limit) {
  BackupSettings defaults;
  defaults.naming_mode = kNumberedNamingMode;
  defaults.backup_limit = shown_limit;
  defaults.backup_time = "02:00";
  defaults.notify_errors_only = true;
  return defaults;
}

BackupSettings ReadBackupSettings(const SettingsFile& file, const BackupSettings& defaults) {
  namespace key = settings_key;
  BackupSettings read;
  const SettingsSection values =
      file.ReadSection(kSettingsSection, key::kAll, [&read](std::string_view written) {
        if (IsSettingsKey(written)) return;
        if (read.unknown_keys.size() < kMostUnknownKeysNamed) {
          read.unknown_keys.emplace_back(written);
        } else {
          ++read.more_unknown_keys;
        }
      });
  read.backup_drive_missing = !values.Holds(key::kBackupDrive);
  read.backup_drive = values.ReadText(key::kBackupDrive, defaults.backup_drive);
  read.host = values.ReadText(key::kHost, defaults.host);
  read.port = values.ReadText(key::kPort, defaults.port);
  read.client_library = values.ReadText(key::kClientLibrary, defaults.client_library);
  read.data_path = values.ReadText(key::kDataPath, defaults.data_path);
  read.manager = values.ReadText(key::kManager, defaults.manager);
  read.notify_errors_only = values.ReadFlag(key::kNotifyErrorsOnly, defaults.notify_errors_only);
  read.doc_man = values.ReadFlag(key::kDocMan, defaults.doc_man);
  read.backup_limit_text =
      values.ReadText(key::kBackupLimit, std::to_string(defaults.backup_limit));
  read.backup_limit = ParseSettingsNumber(read.backup_limit_text).value_or(defaults.backup_limit);
  read.backup_number = values.ReadNumber(key::kBackupNumber, defaults.backup_number);
  read.naming_mode = values.ReadText(key::kNamingMode, defaults.naming_mode);
  read.alias = values.ReadText(key::kAlias, defaults.alias);
  read.backup_time = values.ReadText(key::kBackupTime, defaults.backup_time);
  read.test_restore = values.ReadFlag(key::kTestRestore, defaults.test_restore);
  read.compression_threads =
      values.ReadNumber(key::kCompressionThreads, defaults.compression_threads);
  read.backup_time_limit = values.ReadNumber(key::kBackupTimeLimit, defaults.backup_time_limit);
  read.password_file = values.ReadText(key::kPasswordFile, defaults.password_file);
  if (read.backup_time_limit <= 0) read.backup_time_limit = defaults.backup_time_limit;
  return read;
}

void WriteSetupSettings(SettingsFile& file, const BackupSettings& settings) {
  namespace key = settings_key;
  auto flag = [](bool value) { return std::string(value ? "1" : "0"); };
  file.WriteEntries(kSettingsSection, {{key::kHost, settings.host},
                                       {key::kAlias, settings.alias},
                                       {key::kDataPath, settings.data_path},
                                       {key::kClientLibrary, settings.client_library},
                                       {key::kPort, settings.port},
                                       {key::kBackupDrive, settings.backup_drive},
                                       {key::kNamingMode, settings.naming_mode},
                                       {key::kBackupLimit, std::to_string(settings.backup_limit)},
                                       {key::kDocMan, flag(settings.doc_man)},
                                       {key::kManager, settings.manager},
                                       {key::kNotifyErrorsOnly, flag(settings.notify_errors_only)},
                                       {key::kBackupTime, settings.backup_time}});
}

void WriteBackupNumber(SettingsFile& file, int32_t backup_number) {
  file.WriteNumber(kSettingsSection, settings_key::kBackupNumber, backup_number);
}

}  // namespace orv
