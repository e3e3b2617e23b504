/*
 * Keeps the setup form's values as text and flags and decides what each call changes. FormCreate
 * sets ExeFolder, which LoadSettings, SaveSettings and the layout check join to file names.
 * FormShow fills Discovered through the owned connection and the query bound to it. Save writes
 * those discovered values together with the form's.
 */
#include "setup/form_model.h"

#include <algorithm>

#include "fbaccess/application_users.h"
#include "fbaccess/fb_connection.h"
#include "fbaccess/fb_query.h"
#include "platform/env.h"
#include "platform/path.h"
#include "platform/text.h"
#include "settings/backup_settings.h"
#include "setup/form_captions.h"
#include "setup/number_display.h"
#include "setup/safe_layout.h"
#include "setup/scheduled_task.h"
#include "setup/text_rules.h"
#include "setup/validation.h"

namespace orv {

SetupFormModel::SetupFormModel()
    : DataConnectionFile(DataConnectionFilePath()),
      FBConnection1(std::make_unique<TFBConnection>()),
      qGetUsers(std::make_unique<TFBQuery>()),
      connection_line_(kConnectionLoadingText) {
  // Discovery opens this connection with the application's account, so no prompt should ask for
  // credentials.
  FBConnection1->SetLoginPrompt(false);
  qGetUsers->SetConnection(FBConnection1.get());
}

SetupFormModel::~SetupFormModel() = default;

void SetupFormModel::ChooseNamingMode(NamingMode mode) {
  // Returning here keeps a typed limit when the checked mode is clicked again.
  if (mode == mode_) return;
  mode_ = mode;
  UpdateLimitLabels();
}

void SetupFormModel::LimitFocusGained() {
  // Parsing and reformatting turns whatever was typed into the display format of the number it
  // reads as.
  limit_ = FormatShownNumber(ReadShownNumber(limit_));
}

void SetupFormModel::LimitFocusLost() {
  const RetentionRule& rule = Retention();
  // With bounds 1 to 30, a typed 45 becomes 30, and an empty field reads as 0 and becomes 1.
  limit_ =
      FormatShownNumber(std::clamp<int64_t>(ReadShownNumber(limit_), rule.minimum, rule.maximum));
}

void SetupFormModel::ChooseUser(int index) {
  // An index outside the list, such as the -1 FormShow passes for an empty list, changes nothing.
  if (index < 0 || index >= static_cast<int>(users_.size())) return;
  selected_user_ = index;
  manager_ = users_[static_cast<size_t>(index)];
}

void SetupFormModel::BrowseResult(const std::string& folder) {
  if (!folder.empty()) drive_ = folder;
}

void SetupFormModel::FormCreate() {
  // The mode's starting limit is set first so that a stored limit loaded next replaces it.
  UpdateLimitLabels();
  ExeFolder = FolderPartOf(Env::Current()->ExecutablePath());
  LoadSettings();
}

void SetupFormModel::LoadSettings() {
  const std::string path = ExeFolder + kSettingsFileName;
  // Without a settings file the form keeps the constructor's values.
  if (!Env::Current()->FileExists(path)) return;
  // The field's current value, 0 when empty or not a number, is the default for a missing stored
  // limit.
  const int32_t shown_limit = ParseWholeNumber(TrimText(limit_)).value_or(0);
  const BackupSettings stored =
      ReadBackupSettings(SettingsFile(path), BackupSettings::SetupDefaults(shown_limit));
  drive_ = stored.backup_drive;
  // Checking the other mode resets the retention value before the stored limit
  // replaces it.
  ChooseNamingMode(NamingModeOf(stored.naming_mode));
  limit_ = std::to_string(stored.backup_limit);
  time_ = stored.backup_time;
  doc_man_ = stored.doc_man;
  errors_only_ = stored.notify_errors_only;
  StoredManager = stored.manager;
  // CheckDailyTask compares the system's task with this time.
  SavedTime = stored.backup_time;
}

void SetupFormModel::UpdateLimitLabels() {
  limit_ = std::to_string(Retention().on_change);
}

bool SetupFormModel::FormShow() {
  DiscoveryError.clear();
  DiscoverConnection(*FBConnection1, DataConnectionFile, &ExeFolder, &Discovered, &DiscoveryError);
  if (!DiscoveryError.empty()) {
    // Only a discovery failure ends the program; the view acts on Terminated and DiscoveryError.
    Terminated = true;
    return false;
  }
  connection_line_ = "Backing up: " + Discovered.host + "  (alias: " + Discovered.alias + ")";
  // Before the users are listed, whose errors would end this step early.
  CheckDailyTask();
  users_.clear();
  selected_user_ = -1;
  manager_.clear();
  // Listing selects nothing: only the preselection below chooses, and it does not run
  // when the listing fails.
  ListApplicationUsers(*qGetUsers, [this](const std::string& name) { users_.push_back(name); });
  // With users {"ANN", "bob"} and StoredManager "BOB", the search finds index 1; no match keeps 0,
  // the first user.
  int preselect = users_.empty() ? -1 : 0;
  if (!StoredManager.empty()) {
    const auto listed = std::find_if(users_.begin(), users_.end(), [this](const std::string& user) {
      return SameTextIgnoringCase(user, StoredManager);
    });
    if (listed != users_.end()) preselect = static_cast<int>(listed - users_.begin());
  }
  ChooseUser(preselect);
  return true;
}

void SetupFormModel::CheckDailyTask() {
  if (SavedTime.empty()) return;
  const std::string mismatch = DailyTaskMismatchText(SavedTime);
  if (!mismatch.empty()) SetStatus(StatusTone::kFailure, mismatch);
}

void SetupFormModel::Save() {
  SetStatus(StatusTone::kPlain, "");
  std::string message;
  if (!ValidateInputs(&message)) {
    SetStatus(StatusTone::kFailure, message);
    return;
  }
  // Root would run the console program and load the library from here every night.
  message = UnsafeLayoutText(ExeFolder, Discovered.client_library);
  if (!message.empty()) {
    SetStatus(StatusTone::kFailure, message);
    return;
  }
  // Settings are written before the task is registered, so a scheduling failure still leaves them
  // saved, as its message says.
  if (!SaveSettings()) {
    SetStatus(StatusTone::kFailure, std::string("Could not save settings to ") + kSettingsFileName +
                                        ". Please contact support.");
    return;
  }
  if (!CreateScheduledTask(&message)) {
    SetStatus(StatusTone::kFailure, "Settings saved, but scheduling failed: " + message);
    return;
  }
  SetStatus(StatusTone::kSuccess,
            "Done. Scheduled backup will run daily at " + TrimText(time_) + ".");
}

bool SetupFormModel::ValidateInputs(std::string* message) const {
  return orv::ValidateInputs(FormInputs{drive_, limit_, manager_, time_}, message);
}

bool SetupFormModel::SaveSettings() {
  BackupSettings settings;
  settings.host = Discovered.host;
  settings.alias = Discovered.alias;
  settings.data_path = Discovered.database_path;
  settings.client_library = Discovered.client_library;
  settings.port = Discovered.port;
  settings.backup_drive = drive_;
  settings.naming_mode = NamingModeText(mode_);
  // A limit that does not parse is saved as kSmallestBackupLimit.
  settings.backup_limit = ParseWholeNumber(TrimText(limit_)).value_or(kSmallestBackupLimit);
  settings.doc_man = doc_man_;
  settings.manager = TrimText(manager_);
  settings.notify_errors_only = errors_only_;
  settings.backup_time = time_;
  const std::string path = ExeFolder + kSettingsFileName;
  SettingsFile file(path);
  try {
    WriteSetupSettings(file, settings);
  } catch (const EIniFileException&) {
    return false;
  }
  // The settings tell root what to load: root's alone, like the programs.
  return Env::Current()->MakeFilePrivate(path);
}

bool SetupFormModel::CreateScheduledTask(std::string* message) {
  return orv::CreateScheduledTask(ExeFolder, time_, message);
}

}  // namespace orv
