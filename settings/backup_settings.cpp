#include "settings/backup_settings.h"

namespace orv {

BackupSettings BackupSettings::ConsoleDefaults() {
  BackupSettings defaults;
  defaults.host = "INVALID";
  defaults.port = "3050";
  defaults.backup_drive = "INVALID";
  defaults.naming_mode = kNumberedNamingMode;
  defaults.backup_limit = 1;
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
  const char* section = kSettingsSection;
  BackupSettings read;
  read.backup_drive = file.ReadText(section, key::kBackupDrive, defaults.backup_drive);
  read.host = file.ReadText(section, key::kHost, defaults.host);
  read.port = file.ReadText(section, key::kPort, defaults.port);
  read.client_library = file.ReadText(section, key::kClientLibrary, defaults.client_library);
  read.data_path = file.ReadText(section, key::kDataPath, defaults.data_path);
  read.manager = file.ReadText(section, key::kManager, defaults.manager);
  read.notify_errors_only =
      file.ReadFlag(section, key::kNotifyErrorsOnly, defaults.notify_errors_only);
  read.doc_man = file.ReadFlag(section, key::kDocMan, defaults.doc_man);
  read.backup_limit_text =
      file.ReadText(section, key::kBackupLimit, std::to_string(defaults.backup_limit));
  read.backup_limit = ParseSettingsNumber(read.backup_limit_text).value_or(defaults.backup_limit);
  read.backup_number = file.ReadNumber(section, key::kBackupNumber, defaults.backup_number);
  read.naming_mode = file.ReadText(section, key::kNamingMode, defaults.naming_mode);
  read.alias = file.ReadText(section, key::kAlias, defaults.alias);
  read.backup_time = file.ReadText(section, key::kBackupTime, defaults.backup_time);
  read.test_restore = file.ReadFlag(section, key::kTestRestore, defaults.test_restore);
  read.compression_threads =
      file.ReadNumber(section, key::kCompressionThreads, defaults.compression_threads);
  read.backup_time_limit =
      file.ReadNumber(section, key::kBackupTimeLimit, defaults.backup_time_limit);
  if (read.backup_time_limit <= 0) read.backup_time_limit = defaults.backup_time_limit;
  return read;
}

void WriteSetupSettings(SettingsFile& file, const BackupSettings& settings) {
  namespace key = settings_key;
  const char* section = kSettingsSection;
  file.WriteText(section, key::kHost, settings.host);
  file.WriteText(section, key::kAlias, settings.alias);
  file.WriteText(section, key::kDataPath, settings.data_path);
  file.WriteText(section, key::kClientLibrary, settings.client_library);
  file.WriteText(section, key::kPort, settings.port);
  file.WriteText(section, key::kBackupDrive, settings.backup_drive);
  file.WriteText(section, key::kNamingMode, settings.naming_mode);
  file.WriteNumber(section, key::kBackupLimit, settings.backup_limit);
  file.WriteFlag(section, key::kDocMan, settings.doc_man);
  file.WriteText(section, key::kManager, settings.manager);
  file.WriteFlag(section, key::kNotifyErrorsOnly, settings.notify_errors_only);
  file.WriteText(section, key::kBackupTime, settings.backup_time);
}

void WriteBackupNumber(SettingsFile& file, int32_t backup_number) {
  file.WriteNumber(kSettingsSection, settings_key::kBackupNumber, backup_number);
}

}  // namespace orv
