// BackupSettings: the settings file shared by the two programs, its name, its section,
// its keys and their value forms. The setup program writes the file; the console program
// reads it and writes back its archive counter alone.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "settings/settings_file.h"

namespace orv {

// The console program, which reads the file and which the setup program schedules.
inline constexpr char kConsoleProgramName[] = "ORV_RoveRurare_Console";
// The setup program, which writes the file.
inline constexpr char kSetupProgramName[] = "ORV_RezoravOvudedUzide";
// The administrator's restore program, which reads the file.
inline constexpr char kRestoreProgramName[] = "orv3-restore";

// The file beside both programs and the one section that holds every key.
inline constexpr char kSettingsFileName[] = "ORV_ConsoleBackup.ini";
inline constexpr char kSettingsSection[] = "Console Backup";

// The keys of the section.
namespace settings_key {
inline constexpr char kHost[] = "Host";
inline constexpr char kAlias[] = "Alias";
inline constexpr char kDataPath[] = "Data Path";
inline constexpr char kClientLibrary[] = "ClientLibrary";
inline constexpr char kPort[] = "Port";
inline constexpr char kBackupDrive[] = "Backup Drive";
inline constexpr char kNamingMode[] = "Backup Naming Mode";
inline constexpr char kBackupLimit[] = "Backup Limit";
inline constexpr char kDocMan[] = "Backup DocMan";
inline constexpr char kManager[] = "Backup Manager";
inline constexpr char kNotifyErrorsOnly[] = "Backup Notify Errors Only";
inline constexpr char kBackupTime[] = "Backup Time";
inline constexpr char kBackupNumber[] = "Backup Number";
inline constexpr char kTestRestore[] = "Backup Test Restore";
inline constexpr char kCompressionThreads[] = "Backup Compression Threads";
inline constexpr char kBackupTimeLimit[] = "Backup Time Limit";
inline constexpr char kPasswordFile[] = "Backup Password File";

// Every key above: the keys the setup window writes (the console reads some of them
// only to tell them from keys nobody reads) and the keys set by hand or by the console.
inline const std::initializer_list<std::string_view> kAll = {
    kHost,         kAlias,       kDataPath,           kClientLibrary,
    kPort,         kBackupDrive, kNamingMode,         kBackupLimit,
    kDocMan,       kManager,     kNotifyErrorsOnly,   kBackupTime,
    kBackupNumber, kTestRestore, kCompressionThreads, kBackupTimeLimit,
    kPasswordFile};
}  // namespace settings_key

// Whether key is one of settings_key::kAll, letter case aside as the file compares keys.
bool IsSettingsKey(std::string_view key);

// "Backup Naming Mode": only this exact text selects dated archive names.
inline constexpr char kDatedNamingMode[] = "Dated";
inline constexpr char kNumberedNamingMode[] = "Numbered";
// Written by hand for the fixed name; like "Numbered", it leaves the choice between
// numbered names and the fixed one to "Backup Limit".
inline constexpr char kFixedNamingMode[] = "Fixed";

// What the console reads for a missing destination or host: either stops the run.
inline constexpr char kInvalidSetting[] = "INVALID";

// "Backup Limit": the number of copies of the numbered scheme, or the days the dated
// scheme keeps.
inline constexpr int32_t kDefaultBackupLimit = 1;   // the console's, for a missing value
inline constexpr int32_t kSmallestBackupLimit = 1;  // the least the window saves
// The most the window's retention field offers: a month of dated archives, or thirty
// numbered ones. A larger value written by hand is still honoured by the console.
inline constexpr int32_t kLargestWindowBackupLimit = 30;
// What the window's retention field shows when the naming mode is changed.
inline constexpr int32_t kBackupLimitOnModeChange = 14;
// The retention of the dated scheme, in days: anything else prunes nothing.
inline constexpr int32_t kShortestRetentionDays = 1;
inline constexpr int32_t kLongestRetentionDays = 9999;

// The time limit of a run when the file sets none (or none above 0): 12 hours.
inline constexpr int32_t kDefaultBackupTimeLimit = 12 * 60;
// The longest time limit a run keeps, ten years in minutes: a deadline further away
// than the clock can count would come at once.
inline constexpr int32_t kLongestBackupTimeLimit = 3653 * 24 * 60;

// Every key of the file as one value. Each program reads it with defaults of its own.
struct BackupSettings {
  std::string host;
  std::string alias;
  std::string data_path;
  std::string client_library;
  std::string port;
  std::string backup_drive;
  std::string naming_mode;
  int32_t backup_limit = 0;
  // "Backup Limit" as written in the file (the default's decimal form when missing), so
  // that a value the number rule cannot read can be named.
  std::string backup_limit_text;
  bool doc_man = false;
  std::string manager;
  bool notify_errors_only = false;
  std::string backup_time;
  int32_t backup_number = 0;
  // "Backup Test Restore": the server restores each new backup into a temporary database
  // before the archive is copied. Set by hand in the file; the setup window keeps it.
  bool test_restore = false;
  // Threads that compress the archive; 0 means one per online core.
  int32_t compression_threads = 0;
  // "Backup Time Limit": minutes after its start by which a run must have ended.
  int32_t backup_time_limit = kDefaultBackupTimeLimit;
  // "Backup Password File": the file whose first line is the password the archive's
  // entries are encrypted with; empty: the archive is not encrypted. Set by hand in the
  // file; the setup window keeps it.
  std::string password_file;

  // What the file's section holds besides the values: whether "Backup Drive" is there
  // at all, and the keys that are none of settings_key's (a misspelt key, which nobody
  // reads), as spelled, in the file's order. Only the first kMostUnknownKeysNamed are
  // kept; more_unknown_keys counts the rest.
  bool backup_drive_missing = false;
  std::vector<std::string> unknown_keys;
  size_t more_unknown_keys = 0;

  // What the console program assumes for a missing key: "INVALID" for the destination
  // and the host (both stop the run), the port 3050, numbered names, a limit of 1,
  // compression on every online core.
  static BackupSettings ConsoleDefaults();
  // What the setup window shows for a missing key: an empty destination, numbered names,
  // the limit the window already shows, 02:00, notices on errors only.
  static BackupSettings SetupDefaults(int32_t shown_limit);
};

// The unknown keys that BackupSettings names; a file full of them would otherwise make
// as many lines in the run's log and notice.
inline constexpr size_t kMostUnknownKeysNamed = 10;

// Reads every key from the file, which is read once; a missing key keeps its value from
// defaults. The number and flag keys follow SettingsFile's number rule.
BackupSettings ReadBackupSettings(const SettingsFile& file, const BackupSettings& defaults);

// Writes the twelve keys the setup program owns, in its fixed order: "Host", "Alias",
// "Data Path", "ClientLibrary", "Port", "Backup Drive", "Backup Naming Mode",
// "Backup Limit", "Backup DocMan", "Backup Manager", "Backup Notify Errors Only",
// "Backup Time", in one write of the file. "Backup Number", "Backup Test Restore",
// "Backup Password File" and any other entry stay as they are. Raises EIniFileException when the
// file cannot be written; the old file then stays as it was.
void WriteSetupSettings(SettingsFile& file, const BackupSettings& settings);

// Writes the console program's archive counter back.
void WriteBackupNumber(SettingsFile& file, int32_t backup_number);

}  // namespace orv
