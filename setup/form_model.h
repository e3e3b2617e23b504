// SetupFormModel: everything the setup window decides, without the window. It holds the
// form's values and says what each control shows (text, checked state, the user list,
// the status line and its colour); the user's actions reach it as calls. A view builds
// the controls, forwards each action here and then shows the model's state again; it
// decides nothing itself. The model knows no toolkit and no event loop, so that every
// view of the form (the Qt window on Linux, a dialog of the system's on Windows) runs
// the same rules.
//
// Its life follows the window's: FormCreate fills the form from the settings file beside
// the program, FormShow finds the database and lists the users, Save validates the form,
// writes the settings file and schedules the daily run. Errors that no step expects (a
// failing user list, an unreadable settings file) are raised to the view, which shows
// them in the application's error report; the model keeps what it had by then.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "setup/discovery.h"
#include "setup/naming_mode.h"
#include "setup/status_line.h"

namespace orv {

class TFBConnection;
class TFBQuery;

class SetupFormModel {
 public:
  // The database connection with its login prompt off and the users' query bound to it;
  // the form's values as the window first shows them, before FormCreate.
  SetupFormModel();
  ~SetupFormModel();
  SetupFormModel(const SetupFormModel&) = delete;
  SetupFormModel& operator=(const SetupFormModel&) = delete;

  // --- What the views show ---------------------------------------------------------
  const std::string& ConnectionLine() const { return connection_line_; }  // lblConn
  const std::string& Drive() const { return drive_; }                     // edtDrive
  bool DocMan() const { return doc_man_; }                                // chkDocMan
  NamingMode Mode() const { return mode_; }  // rbNumbered or rbDated checked
  // lblLimit, lblLimitHint and Label1 of the checked mode, and the field's bounds.
  const RetentionRule& Retention() const { return RetentionRuleOf(mode_); }
  const std::string& Limit() const { return limit_; }               // edtLimit
  const std::vector<std::string>& Users() const { return users_; }  // cboManager's list
  int SelectedUser() const { return selected_user_; }      // index into Users(), -1 for none
  const std::string& Manager() const { return manager_; }  // cboManager's text
  bool ErrorsOnly() const { return errors_only_; }         // chkErrorsOnly
  const std::string& Time() const { return time_; }        // edtTime
  const StatusLine& Status() const { return status_; }     // lblStatus

  // --- What the user does --------------------------------------------------------
  void EditDrive(const std::string& text) { drive_ = text; }
  void SetDocMan(bool checked) { doc_man_ = checked; }
  // Checking the other mode's button relabels the retention field and resets it
  // (NamingModeChanged); the mode already checked changes nothing.
  void ChooseNamingMode(NamingMode mode);
  void EditLimit(const std::string& text) { limit_ = text; }
  // Gaining focus shows the field's value in the display format again; losing it brings
  // the value into the mode's bounds (an empty field reads as 0) and shows it so.
  void LimitFocusGained();
  void LimitFocusLost();
  // A typed name need not be listed; choosing from the list takes the listed spelling.
  void EditManager(const std::string& text) { manager_ = text; }
  void ChooseUser(int index);
  void SetErrorsOnly(bool checked) { errors_only_ = checked; }
  void EditTime(const std::string& text) { time_ = text; }
  // What the folder browser gave: the folder chosen, or an empty text when it was
  // cancelled or the item has no path, which leaves the destination as it was.
  void BrowseResult(const std::string& folder);
  // "Save & Schedule Backup" (btnSaveClick): validates, checks that root may rely on the
  // layout, writes the settings file and schedules the daily run; the status line says
  // how it went.
  void Save();

  // --- The window's life ---------------------------------------------------------
  // On creation: the retention labels of the numbered mode, ExeFolder, LoadSettings.
  void FormCreate();
  // When first shown: finds the database, fills the connection line, says in the status
  // line when the daily task does not run at the saved time, lists the users and
  // preselects StoredManager (letter case aside) or the first user. False when the
  // database could not be found: DiscoveryError says why, Terminated is set, and the view
  // shows the error box (kDiscoveryErrorCaption) and ends the program.
  bool FormShow();
  // Compares the daily task the system holds with SavedTime and says in the status line,
  // in red, when they differ; says nothing when they agree or nothing was saved.
  void CheckDailyTask();

  // --- The steps the actions run -------------------------------------------------
  // Fills the form and StoredManager from the settings file, when there is one.
  void LoadSettings();
  // The checked mode's labels, and the retention value it starts from.
  void UpdateLimitLabels();
  // The checks of the save, in order: true when the form is valid; otherwise false with
  // the first failed check's message in *message (cleared first).
  bool ValidateInputs(std::string* message) const;
  // Writes the twelve keys of the setup program and makes the file root's alone; true
  // when all of it was written.
  bool SaveSettings();
  // Registers the daily run at the form's time; false with the reason in *message.
  bool CreateScheduledTask(std::string* message);

  // --- State ---------------------------------------------------------------------
  std::string ExeFolder;      // the program's folder, ending in a separator
  std::string StoredManager;  // "Backup Manager" as the settings file held it
  // "Backup Time" as the settings file gave it; empty when there was no settings file
  // (or it held an empty time), and then there is nothing to compare the daily task with.
  std::string SavedTime;
  DiscoveredConnection Discovered;
  // Where the application's per-user settings are read from; set before FormShow to use
  // another file.
  std::string DataConnectionFile;
  std::string DiscoveryError;  // why FormShow could not find the database
  bool Terminated = false;     // discovery failed and the program is ending
  std::unique_ptr<TFBConnection> FBConnection1;
  std::unique_ptr<TFBQuery> qGetUsers;

 private:
  void SetStatus(StatusTone tone, const std::string& text) { status_ = {text, tone}; }

  std::string connection_line_;
  std::string drive_;
  bool doc_man_ = false;
  NamingMode mode_ = NamingMode::kNumbered;
  std::string limit_ = "1";
  std::vector<std::string> users_;
  int selected_user_ = -1;
  std::string manager_;
  bool errors_only_ = true;
  std::string time_ = "02:00";
  StatusLine status_;
};

}  // namespace orv
