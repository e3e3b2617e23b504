// TSetupForm: the setup program's only window, on Linux, a view over SetupFormModel
// (setup/form_model.h). It builds the controls, hands every user action to the model
// and then shows the model's state again; what the form shows, checks, saves and
// schedules is the model's to decide.
//
// The controls are public members under their own names so that the program's tests
// can work them as a user would.
#pragma once

#include <QWidget>
#include <string>

#include "setup/form_model.h"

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
class TimeEdit;

class TSetupForm : public QWidget {
 public:
  // Builds the controls and runs the model's FormCreate.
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

  // The form behind the window: its values, its state and the database connection.
  SetupFormModel& Model() { return model_; }

  // --- Handlers: each runs the model's step and shows the result -------------------
  // Finds the database and lists the users; when the database cannot be found, shows
  // the error box and ends the program.
  void FormShow();
  void CheckDailyTask();
  void NamingModeChanged(NamingMode mode);
  void btnBrowseClick();
  void btnMoreInfoClick();
  void btnSaveClick();

  // Sets every control to what the model holds.
  void ShowModel();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void BuildControls();
  void ConnectControls();

  SetupFormModel model_;
  bool centred_ = false;
};

}  // namespace orv
