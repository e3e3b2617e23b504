#include "setup/setup_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QFileDialog>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyledItemDelegate>

#include "fbaccess/application_users.h"
#include "fbaccess/fb_connection.h"
#include "fbaccess/fb_query.h"
#include "platform/env.h"
#include "platform/path.h"
#include "platform/text.h"
#include "settings/backup_settings.h"
#include "setup/discovery.h"
#include "setup/link_label.h"
#include "setup/message_box.h"
#include "setup/numeric_edit.h"
#include "setup/safe_layout.h"
#include "setup/scheduled_task.h"
#include "setup/text_rules.h"
#include "setup/time_edit.h"
#include "setup/validation.h"

namespace orv {
namespace {

constexpr int kClientWidth = 490;
constexpr int kClientHeight = 394;

QString ToQt(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string ToStd(const QString& text) {
  return text.toUtf8().toStdString();
}

// The window's font: Tahoma 8 point (11 pixels at 96 dots per inch) where the machine
// has it. Elsewhere a sans-serif face of the same height, narrowed to Tahoma's letter
// widths (the condensed face, a little narrower still), so that every caption fits the
// fixed control it sits in. A pixel size keeps the layout independent of the screen's
// resolution, like the fixed control positions.
QFont WindowFont() {
  constexpr int kTahomaWidth = 82;  // percent of the face's normal width
  QFont font;
  if (QFontDatabase::hasFamily(QStringLiteral("Tahoma"))) {
    font.setFamily(QStringLiteral("Tahoma"));
  } else {
    font.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")});
    font.setStretch(kTahomaWidth);
  }
  font.setPixelSize(11);
  return font;
}

// Rows of the user list are 13 pixels high, as the list was designed.
class FixedRowHeight : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(13);
    return size;
  }
};

void SetTextColour(QWidget* widget, const QColor& colour) {
  QPalette colours = widget->palette();
  colours.setColor(QPalette::WindowText, colour);
  widget->setPalette(colours);
}

// Labels size themselves to their text.
void SetLabelText(QLabel* label, const std::string& text) {
  label->setText(ToQt(text));
  label->adjustSize();
}

QLabel* MakeLabel(QWidget* parent, int left, int top, const std::string& text) {
  auto* label = new QLabel(parent);
  label->move(left, top);
  SetLabelText(label, text);
  return label;
}

}  // namespace

TSetupForm::TSetupForm(QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      FBConnection1(std::make_unique<TFBConnection>()),
      DataConnectionFile(DataConnectionFilePath()) {
  FBConnection1->SetLoginPrompt(false);
  qGetUsers = std::make_unique<TFBQuery>();
  qGetUsers->SetConnection(FBConnection1.get());
  BuildControls();
  RunGuarded([this] { FormCreate(); });
}

TSetupForm::~TSetupForm() = default;

void TSetupForm::BuildControls() {
  setWindowTitle(ToQt(kApplicationTitle));
  setFixedSize(kClientWidth, kClientHeight);
  setFont(WindowFont());
  QPalette background = palette();
  background.setColor(QPalette::Window, QColor(247, 247, 247));
  setPalette(background);
  setAutoFillBackground(true);

  lblConn = MakeLabel(this, 16, 12, "Connection info loading...");
  QFont bold = WindowFont();
  bold.setBold(true);
  lblConn->setFont(bold);
  lblConn->adjustSize();

  lblDrive = MakeLabel(this, 16, 35, "Backup destination folder:");
  edtDrive = new QLineEdit(this);
  edtDrive->setGeometry(16, 53, 340, 19);
  btnBrowse = new QPushButton(QStringLiteral("Browse..."), this);
  btnBrowse->setGeometry(364, 50, 90, 25);
  chkDocMan = new QCheckBox(QStringLiteral("Include Document Manager files in the backup"), this);
  chkDocMan->setGeometry(16, 88, 257, 17);

  GroupBox1 = new QGroupBox(QStringLiteral("  Backup Mode  "), this);
  GroupBox1->setGeometry(16, 111, 438, 106);
  rbNumbered = new QRadioButton(
      QStringLiteral("Keep a fixed number of backup copies (oldest is overwritten)"), GroupBox1);
  rbNumbered->setGeometry(18, 20, 335, 17);
  rbNumbered->setChecked(true);
  rbDated = new QRadioButton(
      QStringLiteral("Keep backups by date (dated file names, old ones auto-deleted)"), GroupBox1);
  rbDated->setGeometry(18, 40, 335, 17);
  btnMoreInfo = new LinkLabel(GroupBox1);
  btnMoreInfo->move(366, 21);
  SetLabelText(btnMoreInfo, "More Info.");
  lblLimit = MakeLabel(GroupBox1, 36, 64, "How many copies to keep:");
  edtLimit = new NumericEdit(kSmallestBackupLimit, kLargestWindowBackupLimit, GroupBox1);
  edtLimit->setGeometry(167, 63, 34, 19);
  edtLimit->setText(QStringLiteral("1"));
  lblLimitHint = MakeLabel(GroupBox1, 206, 64, "(copies)");
  // A mid-dark grey that reads at about 6:1 against the window's background (the
  // system's grey text, meant for disabled controls, reads at about 1.6:1).
  SetTextColour(lblLimitHint, QColor(96, 96, 96));
  Label1 = MakeLabel(GroupBox1, 36, 83,
                     "30 Max.   Use 1 to always replace prior backup (not recommended).");
  SetTextColour(Label1, QColor(116, 131, 190));

  lblManager = MakeLabel(this, 16, 226, "Notify this user (Buckslip) when the backup runs:");
  cboManager = new QComboBox(this);
  cboManager->setGeometry(256, 223, 79, 21);
  cboManager->setEditable(true);
  cboManager->setItemDelegate(new FixedRowHeight(cboManager));
  // A typed name that is not listed is used as typed, never added to the list.
  cboManager->setInsertPolicy(QComboBox::NoInsert);
  // The list drops down by itself as soon as the user types.
  cboManager->completer()->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
  chkErrorsOnly = new QCheckBox(
      QStringLiteral("Notify only if the backup fails (uncheck to be notified every time)"), this);
  chkErrorsOnly->setGeometry(16, 250, 361, 17);
  chkErrorsOnly->setChecked(true);
  lblTime = MakeLabel(this, 16, 279, "Run the backup daily at (24-hour HH:MM):");
  edtTime = new TimeEdit(QStringLiteral("02:00"), this);
  edtTime->setGeometry(225, 276, 60, 19);
  // "&&" shows one ampersand and gives the button no keyboard accelerator.
  btnSave = new QPushButton(QStringLiteral("Save && Schedule Backup"), this);
  btnSave->setGeometry(16, 313, 200, 30);
  lblStatus = new QLabel(this);
  lblStatus->setWordWrap(true);
  lblStatus->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  lblStatus->setGeometry(3, kClientHeight - 28, kClientWidth - 6, 28);

  const std::pair<QWidget*, const char*> names[] = {
      {lblConn, "lblConn"},         {lblDrive, "lblDrive"},
      {edtDrive, "edtDrive"},       {btnBrowse, "btnBrowse"},
      {chkDocMan, "chkDocMan"},     {GroupBox1, "GroupBox1"},
      {rbNumbered, "rbNumbered"},   {rbDated, "rbDated"},
      {btnMoreInfo, "btnMoreInfo"}, {lblLimit, "lblLimit"},
      {edtLimit, "edtLimit"},       {lblLimitHint, "lblLimitHint"},
      {Label1, "Label1"},           {lblManager, "lblManager"},
      {cboManager, "cboManager"},   {chkErrorsOnly, "chkErrorsOnly"},
      {lblTime, "lblTime"},         {edtTime, "edtTime"},
      {btnSave, "btnSave"},         {lblStatus, "lblStatus"}};
  for (const auto& [widget, name] : names) widget->setObjectName(QString::fromLatin1(name));

  // The group box comes last although it sits in the middle of the window.
  QWidget* order[] = {edtDrive, btnBrowse, chkDocMan,  cboManager, chkErrorsOnly,
                      edtTime,  btnSave,   rbNumbered, rbDated,    edtLimit};
  for (size_t i = 0; i + 1 < std::size(order); ++i) setTabOrder(order[i], order[i + 1]);

  connect(rbNumbered, &QRadioButton::toggled, this, [this](bool checked) {
    if (checked) RunGuarded([this] { NamingModeChanged(); });
  });
  connect(rbDated, &QRadioButton::toggled, this, [this](bool checked) {
    if (checked) RunGuarded([this] { NamingModeChanged(); });
  });
  connect(btnBrowse, &QPushButton::clicked, this,
          [this] { RunGuarded([this] { btnBrowseClick(); }); });
  connect(btnSave, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnSaveClick(); }); });
  btnMoreInfo->on_click = [this] { RunGuarded([this] { btnMoreInfoClick(); }); };
  edtDrive->setFocus();
}

void TSetupForm::FormCreate() {
  UpdateLimitLabels();
  ExeFolder = FolderPartOf(Env::Current()->ExecutablePath());
  LoadSettings();
}

void TSetupForm::LoadSettings() {
  std::string path = ExeFolder + kSettingsFileName;
  if (!Env::Current()->FileExists(path)) return;
  int32_t shown_limit = ParseWholeNumber(TrimText(ToStd(edtLimit->text()))).value_or(0);
  const BackupSettings stored =
      ReadBackupSettings(SettingsFile(path), BackupSettings::SetupDefaults(shown_limit));
  edtDrive->setText(ToQt(stored.backup_drive));
  // Checking the button relabels the retention field before the stored limit replaces
  // its text.
  if (stored.naming_mode == kDatedNamingMode) {
    rbDated->setChecked(true);
  } else {
    rbNumbered->setChecked(true);
  }
  edtLimit->setText(QString::number(stored.backup_limit));
  edtTime->setText(ToQt(stored.backup_time));
  chkDocMan->setChecked(stored.doc_man);
  chkErrorsOnly->setChecked(stored.notify_errors_only);
  StoredManager = stored.manager;
  SavedTime = stored.backup_time;
}

void TSetupForm::UpdateLimitLabels() {
  if (rbDated->isChecked()) {
    SetLabelText(lblLimit, "How many days to keep:");
    SetLabelText(lblLimitHint, "(days)");
  } else {
    SetLabelText(lblLimit, "How many copies to keep:");
    SetLabelText(lblLimitHint, "(copies)");
  }
  edtLimit->setText(QString::number(kBackupLimitOnModeChange));
}

void TSetupForm::NamingModeChanged() {
  UpdateLimitLabels();
}

void TSetupForm::btnBrowseClick() {
  QString folder = QFileDialog::getExistingDirectory(
      this, QStringLiteral("Select the folder where scheduled backups should be stored:"),
      QString(), QFileDialog::ShowDirsOnly);
  if (!folder.isEmpty()) edtDrive->setText(folder);
}

std::string TSetupForm::FileNameSamplesText() {
  const char* lines[] = {"These are samples of how numbered or dated file names will look:",
                         "",
                         "SINGLE BACKUP:",
                         "       Choosing only 1 backup copy:",
                         "              ORV3BAK.ZIP",
                         "",
                         "MULTIPLE BACKUPS:",
                         "       Fixed Number File Name:",
                         "              ORV3BAK5.ZIP",
                         "",
                         "       Dated File Name (YYYYMMDD_HHMM):",
                         "              ORV3BAK_20260717_1604.ZIP"};
  // Lines are joined by a single carriage return, with none after the last.
  std::string text = lines[0];
  for (size_t i = 1; i < std::size(lines); ++i) text += std::string("\r") + lines[i];
  return text;
}

void TSetupForm::btnMoreInfoClick() {
  ShowMessageBox(this, QMessageBox::NoIcon, "File Name Samples", FileNameSamplesText());
}

void TSetupForm::FormShow() {
  std::string error;
  DiscoverConnection(*FBConnection1, DataConnectionFile, &ExeFolder, &Discovered, &error);
  if (!error.empty()) {
    ShowMessageBox(this, QMessageBox::Critical, "ERROR", error);
    Terminated = true;
    close();
    QCoreApplication::exit(0);
    return;
  }
  SetLabelText(lblConn, "Backing up: " + Discovered.host + "  (alias: " + Discovered.alias + ")");
  // Before the users are listed, whose errors would end this handler early.
  CheckDailyTask();
  cboManager->clear();
  ListApplicationUsers(*qGetUsers, [this](const std::string& name) {
    cboManager->addItem(ToQt(name));
    // Appending selects nothing (Qt would select the first item): only the
    // preselection below chooses, and it does not run when the listing fails.
    if (cboManager->count() == 1) cboManager->setCurrentIndex(-1);
  });
  QString stored = ToQt(StoredManager);
  int preselect = cboManager->count() > 0 ? 0 : -1;
  if (!stored.isEmpty()) {
    for (int i = 0; i < cboManager->count(); ++i) {
      if (cboManager->itemText(i).compare(stored, Qt::CaseInsensitive) == 0) {
        preselect = i;
        break;
      }
    }
  }
  if (preselect >= 0) cboManager->setCurrentIndex(preselect);
}

void TSetupForm::CheckDailyTask() {
  if (SavedTime.empty()) return;
  const std::string mismatch = DailyTaskMismatchText(SavedTime);
  if (!mismatch.empty()) SetStatus(QColor(255, 0, 0), mismatch);
}

void TSetupForm::btnSaveClick() {
  SetStatus(palette().color(QPalette::WindowText), "");
  std::string message;
  if (!ValidateInputs(&message)) {
    SetStatus(QColor(255, 0, 0), message);
    return;
  }
  // Root would run the console program and load the library from here every night.
  message = UnsafeLayoutText(ExeFolder, Discovered.client_library);
  if (!message.empty()) {
    SetStatus(QColor(255, 0, 0), message);
    return;
  }
  if (!SaveSettings()) {
    SetStatus(QColor(255, 0, 0),
              "Could not save settings to ORV_ConsoleBackup.ini. Please contact support.");
    return;
  }
  if (!CreateScheduledTask(&message)) {
    SetStatus(QColor(255, 0, 0), "Settings saved, but scheduling failed: " + message);
    return;
  }
  SetStatus(QColor(0, 128, 0),
            "Done. Scheduled backup will run daily at " + TrimText(ToStd(edtTime->text())) + ".");
}

bool TSetupForm::ValidateInputs(std::string* message) {
  FormInputs inputs{ToStd(edtDrive->text()), ToStd(edtLimit->text()),
                    ToStd(cboManager->currentText()), ToStd(edtTime->text())};
  return orv::ValidateInputs(inputs, message);
}

bool TSetupForm::SaveSettings() {
  BackupSettings settings;
  settings.host = Discovered.host;
  settings.alias = Discovered.alias;
  settings.data_path = Discovered.database_path;
  settings.client_library = Discovered.client_library;
  settings.port = Discovered.port;
  settings.backup_drive = ToStd(edtDrive->text());
  settings.naming_mode = rbDated->isChecked() ? kDatedNamingMode : kNumberedNamingMode;
  settings.backup_limit =
      ParseWholeNumber(TrimText(ToStd(edtLimit->text()))).value_or(kSmallestBackupLimit);
  settings.doc_man = chkDocMan->isChecked();
  settings.manager = TrimText(ToStd(cboManager->currentText()));
  settings.notify_errors_only = chkErrorsOnly->isChecked();
  settings.backup_time = ToStd(edtTime->text());
  SettingsFile file(ExeFolder + kSettingsFileName);
  try {
    WriteSetupSettings(file, settings);
  } catch (const EIniFileException&) {
    return false;
  }
  // The settings tell root what to load: root's alone, like the programs.
  return Env::Current()->MakeFilePrivate(ExeFolder + kSettingsFileName);
}

bool TSetupForm::CreateScheduledTask(std::string* message) {
  return orv::CreateScheduledTask(ExeFolder, ToStd(edtTime->text()), message);
}

void TSetupForm::SetStatus(const QColor& colour, const std::string& text) {
  SetTextColour(lblStatus, colour);
  lblStatus->setText(ToQt(text));
}

void TSetupForm::showEvent(QShowEvent* event) {
  if (!centred_) {
    centred_ = true;
    if (QScreen* screen = this->screen()) {
      QRect area = screen->availableGeometry();
      move(area.center() - QPoint(width() / 2, height() / 2));
    }
  }
  QWidget::showEvent(event);
}

}  // namespace orv
