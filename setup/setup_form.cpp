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
#include <QSignalBlocker>
#include <QStyledItemDelegate>

#include "setup/file_name_samples.h"
#include "setup/form_captions.h"
#include "setup/link_label.h"
#include "setup/message_box.h"
#include "setup/numeric_edit.h"
#include "setup/time_edit.h"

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

QColor ToQt(const Rgb& colour) {
  return QColor(colour.red, colour.green, colour.blue);
}

void SetTextColour(QWidget* widget, const QColor& colour) {
  QPalette colours = widget->palette();
  colours.setColor(QPalette::WindowText, colour);
  widget->setPalette(colours);
}

// Labels size themselves to their text.
void SetLabelText(QLabel* label, const std::string& text) {
  if (label->text() == ToQt(text)) return;
  label->setText(ToQt(text));
  label->adjustSize();
}

// Puts the model's text into a field without handing it back to the model, and leaves a
// field that already shows it alone (its cursor and selection stay).
void ShowText(QLineEdit* field, const std::string& text) {
  if (field->text() == ToQt(text)) return;
  const QSignalBlocker quiet(field);
  field->setText(ToQt(text));
}

void ShowChecked(QAbstractButton* button, bool checked) {
  const QSignalBlocker quiet(button);
  button->setChecked(checked);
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
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
  BuildControls();
  ConnectControls();
  RunGuarded([this] { model_.FormCreate(); });
  ShowModel();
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

  lblConn = MakeLabel(this, 16, 12, kConnectionLoadingText);
  QFont bold = WindowFont();
  bold.setBold(true);
  lblConn->setFont(bold);
  lblConn->adjustSize();

  lblDrive = MakeLabel(this, 16, 35, kDriveCaption);
  edtDrive = new QLineEdit(this);
  edtDrive->setGeometry(16, 53, 340, 19);
  btnBrowse = new QPushButton(ToQt(kBrowseCaption), this);
  btnBrowse->setGeometry(364, 50, 90, 25);
  chkDocMan = new QCheckBox(ToQt(kDocManCaption), this);
  chkDocMan->setGeometry(16, 88, 257, 17);

  GroupBox1 = new QGroupBox(ToQt(kModeGroupCaption), this);
  GroupBox1->setGeometry(16, 111, 438, 106);
  rbNumbered = new QRadioButton(ToQt(kNumberedCaption), GroupBox1);
  rbNumbered->setGeometry(18, 20, 335, 17);
  rbNumbered->setChecked(true);
  rbDated = new QRadioButton(ToQt(kDatedCaption), GroupBox1);
  rbDated->setGeometry(18, 40, 335, 17);
  btnMoreInfo = new LinkLabel(GroupBox1);
  btnMoreInfo->move(366, 21);
  SetLabelText(btnMoreInfo, kMoreInfoCaption);
  lblLimit = MakeLabel(GroupBox1, 36, 64, model_.Retention().label);
  edtLimit = new NumericEdit(GroupBox1);
  edtLimit->setGeometry(167, 63, 34, 19);
  lblLimitHint = MakeLabel(GroupBox1, 206, 64, model_.Retention().hint);
  // A mid-dark grey that reads at about 6:1 against the window's background (the
  // system's grey text, meant for disabled controls, reads at about 1.6:1).
  SetTextColour(lblLimitHint, QColor(96, 96, 96));
  Label1 = MakeLabel(GroupBox1, 36, 83, model_.Retention().note);
  SetTextColour(Label1, QColor(116, 131, 190));

  lblManager = MakeLabel(this, 16, 226, kManagerCaption);
  cboManager = new QComboBox(this);
  cboManager->setGeometry(256, 223, 79, 21);
  cboManager->setEditable(true);
  cboManager->setItemDelegate(new FixedRowHeight(cboManager));
  // A typed name that is not listed is used as typed, never added to the list.
  cboManager->setInsertPolicy(QComboBox::NoInsert);
  // The list drops down by itself as soon as the user types.
  cboManager->completer()->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
  chkErrorsOnly = new QCheckBox(ToQt(kErrorsOnlyCaption), this);
  chkErrorsOnly->setGeometry(16, 250, 361, 17);
  lblTime = MakeLabel(this, 16, 279, kTimeCaption);
  edtTime = new TimeEdit(this);
  edtTime->setGeometry(225, 276, 60, 19);
  btnSave = new QPushButton(ToQt(kSaveCaption), this);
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
  edtDrive->setFocus();
}

void TSetupForm::ConnectControls() {
  // Edits reach the model as they happen; the model has nothing to show in return.
  connect(edtDrive, &QLineEdit::textChanged, this,
          [this](const QString& text) { model_.EditDrive(ToStd(text)); });
  connect(chkDocMan, &QCheckBox::toggled, this,
          [this](bool checked) { model_.SetDocMan(checked); });
  connect(edtLimit, &QLineEdit::textChanged, this,
          [this](const QString& text) { model_.EditLimit(ToStd(text)); });
  connect(cboManager, &QComboBox::editTextChanged, this,
          [this](const QString& text) { model_.EditManager(ToStd(text)); });
  connect(cboManager, &QComboBox::currentIndexChanged, this, [this](int index) {
    model_.ChooseUser(index);
    model_.EditManager(ToStd(cboManager->currentText()));
  });
  connect(chkErrorsOnly, &QCheckBox::toggled, this,
          [this](bool checked) { model_.SetErrorsOnly(checked); });
  connect(edtTime, &QLineEdit::textChanged, this,
          [this](const QString& text) { model_.EditTime(ToStd(text)); });

  // Actions change what the window shows.
  connect(rbNumbered, &QRadioButton::toggled, this, [this](bool checked) {
    if (checked) RunGuarded([this] { NamingModeChanged(NamingMode::kNumbered); });
  });
  connect(rbDated, &QRadioButton::toggled, this, [this](bool checked) {
    if (checked) RunGuarded([this] { NamingModeChanged(NamingMode::kDated); });
  });
  edtLimit->on_focus_in = [this] {
    model_.LimitFocusGained();
    ShowModel();
  };
  edtLimit->on_focus_out = [this] {
    model_.LimitFocusLost();
    ShowModel();
  };
  connect(btnBrowse, &QPushButton::clicked, this,
          [this] { RunGuarded([this] { btnBrowseClick(); }); });
  connect(btnSave, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnSaveClick(); }); });
  btnMoreInfo->on_click = [this] { RunGuarded([this] { btnMoreInfoClick(); }); };
}

void TSetupForm::ShowModel() {
  const SetupFormModel& form = model_;
  SetLabelText(lblConn, form.ConnectionLine());
  ShowText(edtDrive, form.Drive());
  ShowChecked(chkDocMan, form.DocMan());
  ShowChecked(form.Mode() == NamingMode::kDated ? rbDated : rbNumbered, true);
  SetLabelText(lblLimit, form.Retention().label);
  SetLabelText(lblLimitHint, form.Retention().hint);
  SetLabelText(Label1, form.Retention().note);
  ShowText(edtLimit, form.Limit());
  {
    const QSignalBlocker quiet(cboManager);
    QStringList users;
    for (const std::string& user : form.Users()) users.append(ToQt(user));
    QStringList shown;
    for (int i = 0; i < cboManager->count(); ++i) shown.append(cboManager->itemText(i));
    if (shown != users) {
      cboManager->clear();
      cboManager->addItems(users);
    }
    cboManager->setCurrentIndex(form.SelectedUser());
    if (cboManager->currentText() != ToQt(form.Manager()))
      cboManager->setEditText(ToQt(form.Manager()));
  }
  ShowChecked(chkErrorsOnly, form.ErrorsOnly());
  ShowText(edtTime, form.Time());
  const StatusLine& status = form.Status();
  switch (status.tone) {
    case StatusTone::kPlain:
      SetTextColour(lblStatus, palette().color(QPalette::WindowText));
      break;
    case StatusTone::kFailure:
      SetTextColour(lblStatus, ToQt(kFailureColour));
      break;
    case StatusTone::kSuccess:
      SetTextColour(lblStatus, ToQt(kSuccessColour));
      break;
  }
  lblStatus->setText(ToQt(status.text));
}

void TSetupForm::NamingModeChanged(NamingMode mode) {
  model_.ChooseNamingMode(mode);
  ShowModel();
}

void TSetupForm::btnBrowseClick() {
  QString folder = QFileDialog::getExistingDirectory(this, ToQt(kBrowseTitle), QString(),
                                                     QFileDialog::ShowDirsOnly);
  model_.BrowseResult(ToStd(folder));
  ShowModel();
}

void TSetupForm::btnMoreInfoClick() {
  ShowMessageBox(this, QMessageBox::NoIcon, kFileNameSamplesCaption, FileNameSamplesText());
}

void TSetupForm::FormShow() {
  bool found = false;
  try {
    found = model_.FormShow();
  } catch (...) {
    // What was found and listed before the error stays shown.
    ShowModel();
    throw;
  }
  ShowModel();
  if (!found) {
    ShowMessageBox(this, QMessageBox::Critical, kDiscoveryErrorCaption, model_.DiscoveryError);
    close();
    QCoreApplication::exit(0);
  }
}

void TSetupForm::CheckDailyTask() {
  model_.CheckDailyTask();
  ShowModel();
}

void TSetupForm::btnSaveClick() {
  model_.Save();
  ShowModel();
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
