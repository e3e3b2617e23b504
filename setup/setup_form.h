// TSetupForm: the setup program's only window. It shows the backup settings from the
// settings file beside the program, finds the database when first shown (FormShow),
// and on "Save & Schedule Backup" validates the form, writes the settings file and
// registers the daily start of the console program.
//
// The controls are public members under their own names so that the program's tests
// can work them as a user would.
#pragma once

#include <QWidget>
#include <memory>
#include <string>

#include "setup/discovery.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace orv {

class LinkLabel;
class NumericEdit;
class TFBConnection;
class TFBQuery;
class TimeEdit;

class TSetupForm : public QWidget {
 public:
  explicit TSetupForm(QWidget* parent = nullptr);
  ~TSetupForm() override;

  // --- Controls --------------------------------------------------------------
  QLabel* lblConn;
  QLabel* lblDrive;
  QLineEdit* edtDrive;
  QPushButton* btnBrowse;
  QCheckBox* chkDocMan;
  QGroupBox* GroupBox1;
  QRadioButton* rbNumbered;
  QRadioButton* rbDated;
  LinkLabel* btnMoreInfo;
  QLabel* lblLimit;
  NumericEdit* edtLimit;
  QLabel* lblLimitHint;
  QLabel* Label1;
  QLabel* lblManager;
  QComboBox* cboManager;
  QCheckBox* chkErrorsOnly;
  QLabel* lblTime;
  TimeEdit* edtTime;
  QPushButton* btnSave;
  QLabel* lblStatus;

  // --- Database components ---------------------------------------------------
  std::unique_ptr<TFBConnection> FBConnection1;
  std::unique_ptr<TFBQuery> qGetUsers;

  // --- State -----------------------------------------------------------------
  std::string ExeFolder;      // the program's folder, ending in a separator
  std::string StoredManager;  // "Backup Manager" as the settings file held it
  // "Backup Time" as the settings file gave it; empty when there was no settings file
  // (or it held an empty time), and then there is nothing to compare the daily task with.
  std::string SavedTime;
  DiscoveredConnection Discovered;
  // Where the application's per-user settings are read from; set before the window is
  // shown to use another file.
  std::string DataConnectionFile;
  // Set when discovery failed and the program is ending.
  bool Terminated = false;

  // --- Handlers ----------------------------------------------------------------
  void FormCreate();
  void LoadSettings();
  void UpdateLimitLabels();
  void NamingModeChanged();
  void btnBrowseClick();
  void btnMoreInfoClick();
  // Finds the database, says in red when the daily task does not run at the saved time,
  // and lists the users; on failure to find the database reports it and ends the program.
  void FormShow();
  // Compares the daily task the system holds with SavedTime and says in the status line,
  // in red, when they differ; says nothing when they agree or nothing was saved.
  void CheckDailyTask();
  void btnSaveClick();
  bool ValidateInputs(std::string* message);
  bool SaveSettings();
  bool CreateScheduledTask(std::string* message);

  // The text of the samples box.
  static std::string FileNameSamplesText();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void BuildControls();
  void SetStatus(const QColor& colour, const std::string& text);

  bool centred_ = false;
};

}  // namespace orv
