// The setup window worked as a user works it, on Qt's offscreen platform: its layout,
// its defaults and stored settings, the retention field, the time field's key filter,
// the samples box, the validation of the form, saving and scheduling, and start-up
// without administrator rights.
#include "setup/setup_form.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractItemView>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>
#include <algorithm>
#include <cmath>

#include "platform/env.h"
#include "platform/test_env.h"
#include "settings/settings_file.h"
#include "setup/elevation.h"
#include "setup/link_label.h"
#include "setup/message_box.h"
#include "setup/numeric_edit.h"
#include "setup/scheduled_task.h"
#include "setup/setup_main.h"
#include "setup/time_edit.h"

namespace orv {

// Each test starts from fresh temporary folders and a fresh TestEnv made in init, and every
// message box goes through the hook into boxes_ instead of opening, so no test blocks on a modal
// box and tests can count the boxes.
class SetupFormTest : public QObject {
  Q_OBJECT

 private:
  // Test environment whose fields (cron places, executable path, elevation, running scheduler,
  // failing writes, recorded processes) each test may change before or after building the form.
  std::unique_ptr<TestEnv> env_;
  // Holds the executable path, so the settings file and the console program the form looks for
  // both live here.
  std::unique_ptr<TempFolder> program_folder_;
  // First of the cron places: the folder where the scheduled task file is written, checked by
  // CronFile.
  std::unique_ptr<TempFolder> cron_folder_;
  // Second cron place: the folder the scheduled command changes into before it starts the console
  // program, as the expected cron line shows.
  std::unique_ptr<TempFolder> run_folder_;
  // Every message box call in order; tests check its size, and an empty vector means no box was
  // shown.
  std::vector<MessageBoxCall> boxes_;

  // The settings file lies beside the executable, in the program folder.
  std::string SettingsPath() const { return *program_folder_ / "ORV_ConsoleBackup.ini"; }
  // Ends in a slash to match the model's ExeFolder and the folder named in the missing-console
  // message.
  std::string ProgramFolder() const { return program_folder_->path() + "/"; }
  std::string CronFile() const { return *cron_folder_ / "ORV3-Scheduled-Database-Backup"; }
  // Writes a stub where scheduling looks for the console program; a test that expects scheduling
  // to succeed must call it before saving, or the save reports the missing program instead.
  void PlaceConsoleProgram() const {
    program_folder_->Write("ORV_RoveRurare_Console", "#!/bin/sh\n");
  }

  // A window over the temporary program folder, with what discovery would have found.
  std::unique_ptr<TSetupForm> MakeForm() const {
    // Construction already reads the settings file, so the stored values are in the controls as
    // soon as this returns.
    auto form = std::make_unique<TSetupForm>();
    form->Model().Discovered = {"127.0.0.1", "3050", "ORVAPP", "libfbclient.so.2",
                                "/var/lib/firebird/3.0/data/orvapp.fdb"};
    // Discovered is set after construction, so it only affects later steps; saving writes these
    // five values into the Host, Port, Alias, ClientLibrary and Data Path keys.
    return form;
  }

  // Converts to std::string so QCOMPARE can compare it with std::string expectations.
  static std::string Text(const QLabel* label) { return label->text().toStdString(); }
  // The text colour of a widget, used to tell the red error status from the green success status.
  static QColor Colour(const QWidget* widget) {
    return widget->palette().color(QPalette::WindowText);
  }
  static std::string ReadAll(const std::string& path) {
    std::string contents;
    // The read's result is ignored: a missing file gives an empty string.
    Env::Default()->ReadFile(path, &contents);
    return contents;
  }
  // Key presses, focus changes and tab moves reach a widget only in an active window, so tests
  // using them call this first; a failed QVERIFY here returns only from this helper.
  static void ShowAndActivate(QWidget* window) {
    window->show();
    QApplication::setActiveWindow(window);
    QVERIFY(QTest::qWaitForWindowActive(window));
  }

  // Fills the form with valid entries.
  void FillValid(TSetupForm* form) const {
    form->edtDrive->setText(QString::fromStdString(program_folder_->path()));
    form->edtLimit->setText(QStringLiteral("7"));
    // The combo box is editable with NoInsert, so setEditText sets the typed name without adding a
    // list item.
    form->cboManager->setEditText(QStringLiteral("JSMITH"));
    form->edtTime->setText(QStringLiteral("02:00"));
  }

 private slots:
  // QtTest calls this before each test function and before each data row, so no state carries over
  // between tests.
  void init() {
    env_ = std::make_unique<TestEnv>();
    program_folder_ = std::make_unique<TempFolder>();
    cron_folder_ = std::make_unique<TempFolder>();
    run_folder_ = std::make_unique<TempFolder>();
    env_->cron_places = TestEnv::CronPlaces{cron_folder_->path(), run_folder_->path()};
    // Placing the executable inside the program folder makes the model's ExeFolder that folder, as
    // the first-start test checks.
    env_->executable_path = *program_folder_ / "ORV_RezoravOvudedUzide";
    // Scheduling succeeds by default; the no-cron test turns this off.
    env_->scheduler_running = true;
    boxes_.clear();
    // Boxes are recorded, not shown, so no test waits on a modal box.
    SetMessageBoxHook([this](const MessageBoxCall& call) { boxes_.push_back(call); });
  }

  void cleanup() {
    // Cleared first so that no box raised while tearing down reaches this test's vector.
    SetMessageBoxHook(nullptr);
    cron_folder_.reset();
    run_folder_.reset();
    program_folder_.reset();
    env_.reset();
  }

  // The window has a fixed pixel layout; equal minimum and maximum sizes mean it cannot be
  // resized.
  void layoutMatchesTheDesign() {
    auto form = MakeForm();
    QCOMPARE(form->size(), QSize(490, 394));
    QCOMPARE(form->minimumSize(), form->maximumSize());
    QCOMPARE(form->windowTitle(), QStringLiteral("ORV3 Scheduled Backup Setup"));
    QCOMPARE(form->palette().color(QPalette::Window), QColor(247, 247, 247));
    QCOMPARE(form->font().pixelSize(), 11);
    // Each geometry is in the parent's coordinates: the two radio buttons and edtLimit are placed
    // inside GroupBox1, so (18, 20) is measured from the group box's corner.
    struct Placed {
      QWidget* widget;
      QRect geometry;
    } fixed[] = {
        {form->edtDrive, {16, 53, 340, 19}},    {form->btnBrowse, {364, 50, 90, 25}},
        {form->chkDocMan, {16, 88, 257, 17}},   {form->GroupBox1, {16, 111, 438, 106}},
        {form->cboManager, {256, 223, 79, 21}}, {form->chkErrorsOnly, {16, 250, 361, 17}},
        {form->edtTime, {225, 276, 60, 19}},    {form->btnSave, {16, 313, 200, 30}},
        {form->lblStatus, {3, 366, 484, 28}},   {form->rbNumbered, {18, 20, 335, 17}},
        {form->rbDated, {18, 40, 335, 17}},     {form->edtLimit, {167, 63, 34, 19}},
    };
    for (const Placed& p : fixed) QCOMPARE(p.widget->geometry(), p.geometry);
    // Labels have a fixed position and text, but their width only has to fit the text.
    struct Label {
      QLabel* label;
      QPoint position;
      const char* text;
    } labels[] = {
        {form->lblConn, {16, 12}, "Connection info loading..."},
        {form->lblDrive, {16, 35}, "Backup destination folder:"},
        {form->btnMoreInfo, {366, 21}, "More Info."},
        {form->lblLimit, {36, 64}, "How many copies to keep:"},
        {form->lblLimitHint, {206, 64}, "(copies)"},
        {form->Label1,
         {36, 83},
         "30 Max.   Use 1 to always replace prior backup (not recommended)."},
        {form->lblManager, {16, 226}, "Notify this user (Buckslip) when the backup runs:"},
        {form->lblTime, {16, 279}, "Run the backup daily at (24-hour HH:MM):"},
    };
    for (const Label& l : labels) {
      QCOMPARE(l.label->pos(), l.position);
      QCOMPARE(Text(l.label), std::string(l.text));
      // Auto-sized: the whole text fits.
      QVERIFY(l.label->width() >= l.label->fontMetrics().horizontalAdvance(l.label->text()));
    }
    QCOMPARE(form->btnSave->text(), QStringLiteral("Save && Schedule Backup"));
    QCOMPARE(form->GroupBox1->title(), QStringLiteral("  Backup Mode  "));
    QVERIFY(form->lblConn->font().bold());
    QVERIFY(form->btnMoreInfo->font().underline());
    QCOMPARE(Colour(form->btnMoreInfo), QColor(Qt::blue));
    QCOMPARE(form->btnMoreInfo->focusPolicy(), Qt::NoFocus);
    QCOMPARE(Colour(form->Label1), QColor(116, 131, 190));
    QVERIFY(form->lblStatus->wordWrap());
    QVERIFY(form->cboManager->isEditable());
    QCOMPARE(form->cboManager->insertPolicy(), QComboBox::NoInsert);
    // An item is added because an empty list has no row 0 to measure; the row must be 13 pixels
    // tall.
    form->cboManager->addItem(QStringLiteral("ADMIN"));
    QCOMPARE(form->cboManager->view()->sizeHintForRow(0), 13);
  }

  // With the window colour (247, 247, 247), the luminance is about 0.930, so 4.5:1 needs the
  // hint's seen luminance at or below 0.98 / 4.5 - 0.05, which is about 0.168.
  void hintReadsAtLeastAtFourAndAHalfToOneAgainstTheBackground() {
    // Contrast as the accessibility guidelines define it: (L1 + 0.05) / (L2 + 0.05) of
    // the relative luminances of the lighter and the darker colour.
    auto luminance = [](const QColor& colour) {
      // Converts an sRGB channel in 0 to 1 to linear light: below 0.04045 by division, above by
      // the 2.4 power curve.
      auto linear = [](double channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
      };
      return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) +
             0.0722 * linear(colour.blueF());
    };
    auto form = MakeForm();
    QColor background = form->palette().color(QPalette::Window);
    // The group box fills no background of its own, so the window colour is what lies behind the
    // hint and serves as the background here.
    QCOMPARE(form->GroupBox1->autoFillBackground(), false);  // the window's colour shows through
    // Both the active and the inactive group are checked because a palette may colour them
    // differently.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
      QColor hint = form->lblLimitHint->palette().color(group, QPalette::WindowText);
      // A translucent colour is seen mixed with the background.
      double alpha = hint.alphaF();
      // Alpha compositing over the background: alpha 1 gives the hint colour unchanged, alpha 0
      // gives the background.
      QColor seen = QColor::fromRgbF(hint.redF() * alpha + background.redF() * (1 - alpha),
                                     hint.greenF() * alpha + background.greenF() * (1 - alpha),
                                     hint.blueF() * alpha + background.blueF() * (1 - alpha));
      double lighter = std::max(luminance(seen), luminance(background));
      double darker = std::min(luminance(seen), luminance(background));
      double contrast = (lighter + 0.05) / (darker + 0.05);
      // On failure the message prints the measured contrast.
      QVERIFY2(contrast >= 4.5, qPrintable(QString::number(contrast)));
    }
  }

  // A check box or radio button whose preferred width exceeds its fixed width would have its
  // caption clipped.
  void captionsFitTheirFixedControls() {
    auto form = MakeForm();
    QWidget* boxes[] = {form->chkDocMan, form->chkErrorsOnly, form->rbNumbered, form->rbDated};
    for (QWidget* box : boxes) {
      // The object name tells which control failed.
      QVERIFY2(box->sizeHint().width() <= box->width(), qPrintable(box->objectName()));
    }
    // Labels end before the control to their right, and inside their parent.
    QVERIFY(form->lblManager->geometry().right() < form->cboManager->x());
    QVERIFY(form->lblTime->geometry().right() < form->edtTime->x());
    QVERIFY(form->lblLimit->geometry().right() < form->edtLimit->x());
    // btnMoreInfo and Label1 live in GroupBox1's coordinates, so they are compared with its width.
    QVERIFY(form->btnMoreInfo->geometry().right() < form->GroupBox1->width());
    QVERIFY(form->Label1->geometry().right() < form->GroupBox1->width());
    QVERIFY(form->lblConn->geometry().right() < form->width());
  }

  // Tab skips btnMoreInfo (it takes no focus) and rbDated, since Tab enters an exclusive radio
  // group only at its checked button, rbNumbered by default.
  void tabOrderPutsTheGroupBoxLast() {
    auto form = MakeForm();
    ShowAndActivate(form.get());
    // The walk starts at edtDrive and must end there again, showing that the tab chain closes.
    form->edtDrive->setFocus();
    QWidget* expected[] = {form->btnBrowse,     form->chkDocMan, form->cboManager,
                           form->chkErrorsOnly, form->edtTime,   form->btnSave,
                           form->rbNumbered,    form->edtLimit,  form->edtDrive};
    for (QWidget* next : expected) {
      // Each Tab goes to whichever widget holds the focus now, as a user's key would.
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QWidget* focused = QApplication::focusWidget();
      // The combo box's edit field takes the focus on the box's behalf.
      if (focused && focused->parentWidget() == form->cboManager) focused = form->cboManager;
      QCOMPARE(focused, next);
    }
  }

  // Nothing has been saved yet, so every control shows the model's defaults.
  void firstStartWithoutSettingsShowsTheDefaults() {
    auto form = MakeForm();
    QCOMPARE(form->Model().ExeFolder, ProgramFolder());
    QCOMPARE(form->edtDrive->text(), QString());
    QVERIFY(form->rbNumbered->isChecked());
    QVERIFY(!form->rbDated->isChecked());
    QCOMPARE(form->edtLimit->text(), QStringLiteral("14"));
    QCOMPARE(form->edtTime->text(), QStringLiteral("02:00"));
    QVERIFY(!form->chkDocMan->isChecked());
    QVERIFY(form->chkErrorsOnly->isChecked());
    QCOMPARE(Text(form->lblLimit), std::string("How many copies to keep:"));
    QCOMPARE(Text(form->lblLimitHint), std::string("(copies)"));
    QCOMPARE(form->Model().StoredManager, std::string());
    // Building the form reads settings but must not create the file.
    QVERIFY(!Env::Default()->FileExists(SettingsPath()));
  }

  void storedSettingsFillTheWindow() {
    // The section and key are written in lower case and still read, so lookups ignore case; the
    // value's surrounding blanks and quotes are removed, giving /srv/backups.
    program_folder_->Write("ORV_ConsoleBackup.ini",
                           "[console backup]\r\n"
                           "backup drive=  \"/srv/backups\"  \r\n"
                           "Backup Naming Mode=Dated\r\n"
                           "Backup Limit=9\r\n"
                           "Backup Time=03:30\r\n"
                           "Backup DocMan=1\r\n"
                           "Backup Notify Errors Only=0\r\n"
                           "Backup Manager=tlee\r\n");
    auto form = MakeForm();
    QCOMPARE(form->edtDrive->text(), QStringLiteral("/srv/backups"));
    QVERIFY(form->rbDated->isChecked());
    // Dated mode changes both the limit caption and the hint from copies to days.
    QCOMPARE(Text(form->lblLimit), std::string("How many days to keep:"));
    QCOMPARE(Text(form->lblLimitHint), std::string("(days)"));
    QCOMPARE(form->edtLimit->text(), QStringLiteral("9"));
    QCOMPARE(form->edtTime->text(), QStringLiteral("03:30"));
    QVERIFY(form->chkDocMan->isChecked());
    QVERIFY(!form->chkErrorsOnly->isChecked());
    QCOMPARE(form->Model().StoredManager, std::string("tlee"));
  }

  // Key names ignore case, but the naming mode value does not: only "Dated" selects dated mode,
  // and "dated" leaves numbered mode, while the limit is still read.
  void lowerCaseDatedLoadsAsNumbered() {
    program_folder_->Write("ORV_ConsoleBackup.ini",
                           "[Console Backup]\r\nBackup Naming Mode=dated\r\nBackup Limit=5\r\n");
    auto form = MakeForm();
    QVERIFY(form->rbNumbered->isChecked());
    QCOMPARE(Text(form->lblLimit), std::string("How many copies to keep:"));
    QCOMPARE(form->edtLimit->text(), QStringLiteral("5"));
  }

  // A stored limit of 45 exceeds the maximum of 30; it is shown as stored and lowered to 30 only
  // when the field loses focus.
  void storedLimitAboveTheMaximumShowsUntilTheFieldLosesFocus() {
    program_folder_->Write("ORV_ConsoleBackup.ini", "[Console Backup]\r\nBackup Limit=45\r\n");
    auto form = MakeForm();
    QCOMPARE(form->edtLimit->text(), QStringLiteral("45"));
    ShowAndActivate(form.get());
    // Gaining focus leaves the value alone.
    form->edtLimit->setFocus();
    QCOMPARE(form->edtLimit->text(), QStringLiteral("45"));
    form->edtTime->setFocus();
    QCOMPARE(form->edtLimit->text(), QStringLiteral("30"));
  }

  void retentionFieldTakesWholeNumbersWithinLimits() {
    auto form = MakeForm();
    ShowAndActivate(form.get());
    form->edtLimit->setFocus();
    form->edtLimit->selectAll();
    // Backspace over the selected text empties the field.
    QTest::keyClick(form->edtLimit, Qt::Key_Backspace);
    QCOMPARE(form->edtLimit->text(), QString());
    form->edtTime->setFocus();
    // On leaving the field the empty text reads as 0, which is raised to the minimum of 1.
    QCOMPARE(form->edtLimit->text(), QStringLiteral("1"));  // empty reads as 0

    form->edtLimit->setFocus();
    form->edtLimit->selectAll();
    // Letters, the blank and the dot are refused as typed, so only 2 and 5 remain and give 25,
    // which is within range and kept.
    QTest::keyClicks(form->edtLimit, "a2 .x5");
    QCOMPARE(form->edtLimit->text(), QStringLiteral("25"));
    form->edtTime->setFocus();
    QCOMPARE(form->edtLimit->text(), QStringLiteral("25"));

    form->edtLimit->setFocus();
    form->edtLimit->selectAll();
    // The minus sign is kept, so the field reads -4 on leaving it and is raised to the minimum of
    // 1.
    QTest::keyClicks(form->edtLimit, "-4");
    form->edtTime->setFocus();
    QCOMPARE(form->edtLimit->text(), QStringLiteral("1"));
  }

  // Format groups digits in threes with commas and shows negatives in brackets, so 1234567 becomes
  // 1,234,567; Value reads the bracketed form back as a negative number.
  void displayFormatGroupsDigitsAndBracketsNegatives() {
    QCOMPARE(NumericEdit::Format(7), std::string("7"));
    QCOMPARE(NumericEdit::Format(1234567), std::string("1,234,567"));
    QCOMPARE(NumericEdit::Format(-1234), std::string("(1,234)"));
    NumericEdit edit;
    edit.setText(QStringLiteral("(1,234)"));
    QCOMPARE(edit.Value(), int64_t{-1234});
  }

  void switchingModesResetsTheRetentionTo14() {
    auto form = MakeForm();
    ShowAndActivate(form.get());
    form->edtLimit->setText(QStringLiteral("7"));
    // Changing the mode by a real click sets the retention back to 14, whatever was typed before.
    QTest::mouseClick(form->rbDated, Qt::LeftButton);
    QVERIFY(form->rbDated->isChecked());
    QCOMPARE(form->edtLimit->text(), QStringLiteral("14"));
    QCOMPARE(Text(form->lblLimit), std::string("How many days to keep:"));
    QCOMPARE(Text(form->lblLimitHint), std::string("(days)"));
    form->edtLimit->setText(QStringLiteral("3"));
    // Clicking the button that is already checked changes nothing.
    QTest::mouseClick(form->rbDated, Qt::LeftButton);
    // The typed 3 survives the click on the already checked button.
    QCOMPARE(form->edtLimit->text(), QStringLiteral("3"));
    QTest::mouseClick(form->rbNumbered, Qt::LeftButton);
    QCOMPARE(form->edtLimit->text(), QStringLiteral("14"));
    QCOMPARE(Text(form->lblLimit), std::string("How many copies to keep:"));
    QCOMPARE(Text(form->lblLimitHint), std::string("(copies)"));
  }

  // The clicked link raises one box with no icon; its lines are separated by carriage returns.
  void moreInfoShowsTheFileNameSamples() {
    auto form = MakeForm();
    ShowAndActivate(form.get());
    QTest::mouseClick(form->btnMoreInfo, Qt::LeftButton);
    QCOMPARE(boxes_.size(), size_t{1});
    QCOMPARE(boxes_[0].caption, std::string("File Name Samples"));
    QCOMPARE(boxes_[0].icon, QMessageBox::NoIcon);
    QCOMPARE(boxes_[0].text,
             std::string("These are samples of how numbered or dated file names will look:\r"
                         "\r"
                         "SINGLE BACKUP:\r"
                         "       Choosing only 1 backup copy:\r"
                         "              ORV3BAK.ZIP\r"
                         "\r"
                         "MULTIPLE BACKUPS:\r"
                         "       Fixed Number File Name:\r"
                         "              ORV3BAK5.ZIP\r"
                         "\r"
                         "       Dated File Name (YYYYMMDD_HHMM):\r"
                         "              ORV3BAK_20260717_1604.ZIP"));
  }

  void browseButtonPutsTheChosenFolderIntoTheDestination() {
    auto form = MakeForm();
    ShowAndActivate(form.get());
    // A preset path that cancelling must leave untouched.
    form->edtDrive->setText(QStringLiteral("/keep"));
    QString title;
    // The folder browser is modal: answer it from the event loop, once cancelled and
    // once with a folder.
    auto answer = [&title](const std::string& folder) {
      // The click blocks inside the dialog's own event loop, so the answer is queued beforehand
      // and runs once the dialog is open.
      QTimer::singleShot(0, [&title, folder] {
        // The cast succeeds only if the browser is Qt's own QFileDialog widget rather than a
        // native dialog.
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        title = dialog->windowTitle();
        if (folder.empty()) {
          // Cancelling must leave the destination field unchanged.
          dialog->reject();
        } else {
          // Both the directory and the selection point at the folder, so accepting returns exactly
          // that path.
          dialog->setDirectory(QString::fromStdString(folder));
          dialog->selectFile(QString::fromStdString(folder));
          static_cast<QDialog*>(dialog)->accept();
        }
      });
    };
    answer("");
    QTest::mouseClick(form->btnBrowse, Qt::LeftButton);
    QCOMPARE(title, QStringLiteral("Select the folder where scheduled backups should be stored:"));
    QCOMPARE(form->edtDrive->text(), QStringLiteral("/keep"));
    answer(cron_folder_->path());
    QTest::mouseClick(form->btnBrowse, Qt::LeftButton);
    QCOMPARE(form->edtDrive->text(), QString::fromStdString(cron_folder_->path()));
    // The dialog's history went into the tests' own home, not the account's.
    std::string home = qEnvironmentVariable("HOME").toStdString();
    // HOME is compared with the account's home from the password database, found by user id.
    QVERIFY(home != Env::Default()->HomeFolderOfUser(::getuid()));
    QVERIFY(Env::Default()->FileExists(home + "/.config/QtProject.conf"));
  }

  // The time field accepts only digits and the colon as typed characters, plus Backspace and the
  // editing keys used below.
  void timeFieldRefusesEverythingButDigitsColonAndBackspace() {
    auto form = MakeForm();
    ShowAndActivate(form.get());
    TimeEdit* time = form->edtTime;
    time->setFocus();
    time->setText(QStringLiteral("02:00"));
    // Letters, the blank, the minus and the dot are all refused, as are Return, Enter and Space
    // below.
    QTest::keyClicks(time, "ab Z-.");
    QTest::keyClick(time, Qt::Key_Return);
    QTest::keyClick(time, Qt::Key_Enter);
    QTest::keyClick(time, Qt::Key_Space);
    QCOMPARE(time->text(), QStringLiteral("02:00"));
    // The clipboard shortcuts arrive as control characters and are refused too.
    QApplication::clipboard()->setText(QStringLiteral("xx"));
    QTest::keyClick(time, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(time, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(time, Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(time->text(), QStringLiteral("02:00"));
    // The cursor sits at the end after setText, so two Backspaces turn 02:00 into 02: and typing
    // 15 gives 02:15.
    QTest::keyClick(time, Qt::Key_Backspace);
    QTest::keyClick(time, Qt::Key_Backspace);
    QTest::keyClicks(time, "15");
    QCOMPARE(time->text(), QStringLiteral("02:15"));
    // Home moves to the start and Delete removes the first 0, so typing 1 turns 2:15 into 12:15.
    QTest::keyClick(time, Qt::Key_Home);
    QTest::keyClick(time, Qt::Key_Delete);
    QTest::keyClicks(time, "1");
    QCOMPARE(time->text(), QStringLiteral("12:15"));
  }

  // Each row is wrong in at most one field; "<ok>" means the save must succeed, and "<here>"
  // stands for the existing program folder.
  void validation_data() {
    QTest::addColumn<QString>("drive");
    QTest::addColumn<QString>("limit");
    QTest::addColumn<QString>("manager");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("message");
    const QString ok = QStringLiteral("<ok>");
    const QString here = QStringLiteral("<here>");
    const QString hhmm = QStringLiteral("Please enter the backup time as HH:MM, e.g. 02:00.");
    const QString format =
        QStringLiteral("Incorrect time format. Please enter the backup time as HH:MM, e.g. 02:00.");
    const QString range = QStringLiteral(
        "Invalid hour/minute. Please enter the backup time as HH:MM, e.g. 02:00 (hours 00-23, "
        "minutes 00-59).");
    // The folder is checked first: blanks alone count as no folder.
    QTest::newRow("blank folder") << "   "
                                  << "7"
                                  << "JSMITH"
                                  << "02:00"
                                  << "Please choose a backup destination folder.";
    QTest::newRow("missing folder")
        << "/nonexistent/orv-backups"
        << "7"
        << "JSMITH"
        << "02:00"
        << "That destination folder does not exist. Please choose an existing folder.";
    // Blanks around the retention number are accepted.
    QTest::newRow("retention with blanks") << here << " 7 "
                                           << "JSMITH"
                                           << "02:00" << ok;
    QTest::newRow("retention 0")
        << here << "0"
        << "JSMITH"
        << "02:00"
        << "Please enter a whole number of 1 or more for the retention value.";
    QTest::newRow("retention empty")
        << here << ""
        << "JSMITH"
        << "02:00"
        << "Please enter a whole number of 1 or more for the retention value.";
    QTest::newRow("no user") << here << "7"
                             << "  "
                             << "02:00"
                             << "Please enter who should be notified of backup results.";
    QTest::newRow("unlisted user") << here << "7"
                                   << "  someone  "
                                   << "02:00" << ok;
    // 2:00, 02-00 and a leading blank give the HH:MM prompt, while a trailing blank or a letter
    // give the format message.
    QTest::newRow("2:00") << here << "7"
                          << "JSMITH"
                          << "2:00" << hhmm;
    QTest::newRow("02-00") << here << "7"
                           << "JSMITH"
                           << "02-00" << hhmm;
    QTest::newRow("leading blank") << here << "7"
                                   << "JSMITH"
                                   << " 02:00" << hhmm;
    QTest::newRow("trailing blank") << here << "7"
                                    << "JSMITH"
                                    << "02:00 " << format;
    QTest::newRow("0a:00") << here << "7"
                           << "JSMITH"
                           << "0a:00" << format;
    // 24:00 is out of range, but 24:15 gets its own advice to write minutes after midnight as
    // 00:MM.
    QTest::newRow("24:00") << here << "7"
                           << "JSMITH"
                           << "24:00" << range;
    QTest::newRow("24:15") << here << "7"
                           << "JSMITH"
                           << "24:15"
                           << "To enter minutes after midnight use 00:MM, e.g. 00:15.";
    QTest::newRow("23:60") << here << "7"
                           << "JSMITH"
                           << "23:60" << range;
    QTest::newRow("00:15") << here << "7"
                           << "JSMITH"
                           << "00:15" << ok;
    QTest::newRow("23:59") << here << "7"
                           << "JSMITH"
                           << "23:59" << ok;
  }

  // One save per row: a success must write both the settings and the cron file, and a failure must
  // write neither.
  void validation() {
    QFETCH(QString, drive);
    QFETCH(QString, limit);
    QFETCH(QString, manager);
    QFETCH(QString, time);
    QFETCH(QString, message);
    // Placing the console program lets the success rows get through scheduling.
    PlaceConsoleProgram();
    auto form = MakeForm();
    // The placeholder becomes a folder that exists.
    if (drive == QStringLiteral("<here>")) drive = QString::fromStdString(program_folder_->path());
    form->edtDrive->setText(drive);
    form->edtLimit->setText(limit);
    form->cboManager->setEditText(manager);
    form->edtTime->setText(time);
    // A real click runs the Save handler as a user would.
    QTest::mouseClick(form->btnSave, Qt::LeftButton);
    if (message == QStringLiteral("<ok>")) {
      // The success text repeats the time as entered, and the colour is green (0, 128, 0).
      QCOMPARE(form->lblStatus->text(),
               QStringLiteral("Done. Scheduled backup will run daily at ") + time + ".");
      QCOMPARE(Colour(form->lblStatus), QColor(0, 128, 0));
      SettingsFile saved(SettingsPath());
      // Every success row uses 7; the manager is saved without its surrounding blanks.
      QCOMPARE(saved.ReadNumber("Console Backup", "Backup Limit", -1), 7);
      QCOMPARE(saved.ReadText("Console Backup", "Backup Manager", ""),
               manager.trimmed().toStdString());
      QVERIFY(Env::Default()->FileExists(CronFile()));
    } else {
      // A validation error appears in red in the status line, and no file is created.
      QCOMPARE(form->lblStatus->text(), message);
      QCOMPARE(Colour(form->lblStatus), QColor(255, 0, 0));
      QVERIFY(!Env::Default()->FileExists(SettingsPath()));
      QVERIFY(!Env::Default()->FileExists(CronFile()));
    }
  }

  // The file already has a comment line, other sections, a blank line and extra keys in the backup
  // section; saving must add the twelve keys at the end of that section and leave the rest intact.
  void saveWritesTheTwelveKeysInOrderAndLeavesOtherEntries() {
    PlaceConsoleProgram();
    program_folder_->Write("ORV_ConsoleBackup.ini",
                           "; kept\r\n"
                           "[Other]\r\n"
                           "Host=elsewhere\r\n"
                           "[Console Backup]\r\n"
                           "Backup Number=5\r\n"
                           "Extra=kept too\r\n"
                           "\r\n"
                           "[Last]\r\n"
                           "x=1\r\n");
    auto form = MakeForm();
    FillValid(form.get());
    // Checking the dated button resets the limit to 14, so the limit must be set after it, or the
    // 21 would be lost.
    form->rbDated->setChecked(true);
    form->edtLimit->setText(QStringLiteral("21"));
    form->chkDocMan->setChecked(true);
    form->chkErrorsOnly->setChecked(false);
    // The manager is saved trimmed, and the drive keeps its trailing slash.
    form->cboManager->setEditText(QStringLiteral("  JSMITH "));
    form->edtDrive->setText(QString::fromStdString(program_folder_->path() + "/"));
    QTest::mouseClick(form->btnSave, Qt::LeftButton);
    QCOMPARE(Colour(form->lblStatus), QColor(0, 128, 0));
    std::string drive = program_folder_->path() + "/";
    // The new keys go after the section's existing entries and before its blank line, in a fixed
    // order: the five discovered values first, then the seven backup keys.
    QCOMPARE(ReadAll(SettingsPath()),
             "; kept\r\n"
             "[Other]\r\n"
             "Host=elsewhere\r\n"
             "[Console Backup]\r\n"
             "Backup Number=5\r\n"
             "Extra=kept too\r\n"
             "Host=127.0.0.1\r\n"
             "Alias=ORVAPP\r\n"
             "Data Path=/var/lib/firebird/3.0/data/orvapp.fdb\r\n"
             "ClientLibrary=libfbclient.so.2\r\n"
             "Port=3050\r\n"
             "Backup Drive=" +
                 drive +
                 "\r\n"
                 "Backup Naming Mode=Dated\r\n"
                 "Backup Limit=21\r\n"
                 "Backup DocMan=1\r\n"
                 "Backup Manager=JSMITH\r\n"
                 "Backup Notify Errors Only=0\r\n"
                 "Backup Time=02:00\r\n"
                 "\r\n"
                 "[Last]\r\n"
                 "x=1\r\n");
    struct stat st;
    QCOMPARE(::stat(SettingsPath().c_str(), &st), 0);
    // Mode bits 07777 include the special bits, so the check requires exactly 0600.
    QCOMPARE(st.st_mode & 07777, 0600u);  // it tells root what to load: root's alone

    // A second save rewrites the entries in place.
    form->rbNumbered->setChecked(true);
    form->edtLimit->setText(QStringLiteral("3"));
    QTest::mouseClick(form->btnSave, Qt::LeftButton);
    std::string again = ReadAll(SettingsPath());
    // The second save rewrites the existing entries: the new values stand where the old ones were,
    // the unrelated Backup Number is kept, and exactly one Backup Limit line remains.
    QVERIFY(again.find("Backup Naming Mode=Numbered\r\nBackup Limit=3\r\n") != std::string::npos);
    QVERIFY(again.find("Backup Number=5\r\n") != std::string::npos);
    size_t limits = 0;
    for (size_t at = again.find("Backup Limit="); at != std::string::npos;
         at = again.find("Backup Limit=", at + 1)) {
      ++limits;
    }
    QCOMPARE(limits, size_t{1});
  }

  void unwritableSettingsFileIsReportedAndNothingScheduled() {
    PlaceConsoleProgram();
    std::string before = "[Console Backup]\r\nHost=old\r\nBackup Number=4\r\n";
    program_folder_->Write("ORV_ConsoleBackup.ini", before);
    auto form = MakeForm();
    FillValid(form.get());
    // Making this write fail lets the test follow the failure path without needing a read-only
    // file.
    env_->failing_writes.insert(SettingsPath());
    QTest::mouseClick(form->btnSave, Qt::LeftButton);
    QCOMPARE(form->lblStatus->text(),
             QStringLiteral(
                 "Could not save settings to ORV_ConsoleBackup.ini. Please contact support."));
    QCOMPARE(Colour(form->lblStatus), QColor(255, 0, 0));
    QVERIFY(!Env::Default()->FileExists(CronFile()));
    // A save failure is shown in the status line, not in a message box.
    QVERIFY(boxes_.empty());
    // The first write failed: the operation stopped there and the file is as it was.
    QCOMPARE(ReadAll(SettingsPath()), before);
  }

  // No console program is placed: the settings are still saved, and only scheduling fails.
  void missingConsoleProgramIsReportedAfterSaving() {
    auto form = MakeForm();
    FillValid(form.get());
    QTest::mouseClick(form->btnSave, Qt::LeftButton);
    QCOMPARE(form->lblStatus->text().toStdString(),
             "Settings saved, but scheduling failed: Could not find ORV_RoveRurare_Console in " +
                 ProgramFolder() +
                 ". Make sure Setup is run from the same folder as the Console backup app.");
    QCOMPARE(Colour(form->lblStatus), QColor(255, 0, 0));
    // The settings file was written before scheduling failed.
    QCOMPARE(SettingsFile(SettingsPath()).ReadText("Console Backup", "Backup Time", ""),
             std::string("02:00"));
    QVERIFY(!Env::Default()->FileExists(CronFile()));
  }

  void cronEntryRunsTheConsoleAsRootAndASecondSaveReplacesIt() {
    PlaceConsoleProgram();
    auto form = MakeForm();
    FillValid(form.get());
    // Cron puts the minute before the hour, so 23:59 becomes the entry 59 23 * * *.
    form->edtTime->setText(QStringLiteral("23:59"));
    QTest::mouseClick(form->btnSave, Qt::LeftButton);
    QCOMPARE(form->lblStatus->text(),
             QStringLiteral("Done. Scheduled backup will run daily at 23:59."));
    std::string console = ProgramFolder() + "ORV_RoveRurare_Console";
    std::string first = ReadAll(CronFile());
    // The entry runs as root, changes into the run folder, starts the quoted console program and
    // discards all its output.
    const std::string command =
        "root cd \"" + run_folder_->path() + "\" && \"" + console + "\" >/dev/null 2>&1\n";
    // The leading newline means the entry follows at least one other line, the header comment that
    // the file starts with.
    QVERIFY2(first.find("\n59 23 * * * " + command) != std::string::npos, first.c_str());
    struct stat st;
    QCOMPARE(::stat(CronFile().c_str(), &st), 0);
    // The cron file is readable by all but writable only by its owner.
    QCOMPARE(st.st_mode & 07777, 0644u);

    form->edtTime->setText(QStringLiteral("00:15"));
    QTest::mouseClick(form->btnSave, Qt::LeftButton);
    QCOMPARE(form->lblStatus->text(),
             QStringLiteral("Done. Scheduled backup will run daily at 00:15."));
    std::string second = ReadAll(CronFile());
    QVERIFY2(second.find("\n15 00 * * * " + command) != std::string::npos, second.c_str());
    // The second save replaces the 23:59 entry instead of adding a second one.
    QVERIFY(second.find("59 23") == std::string::npos);
    std::vector<FileInfo> entries;
    QVERIFY(Env::Default()->ListDirectory(cron_folder_->path(), &entries));
    QCOMPARE(entries.size(), size_t{1});  // no second task, no temporary left behind
  }

  void noRunningCronDaemonIsReportedAfterSaving() {
    PlaceConsoleProgram();
    // With no scheduler running, the settings are saved but scheduling is refused.
    env_->scheduler_running = false;
    auto form = MakeForm();
    FillValid(form.get());
    QTest::mouseClick(form->btnSave, Qt::LeftButton);
    QCOMPARE(form->lblStatus->text(),
             QStringLiteral("Settings saved, but scheduling failed: no cron service is running: "
                            "install and start the package cron"));
    QCOMPARE(Colour(form->lblStatus), QColor(255, 0, 0));
    QCOMPARE(SettingsFile(SettingsPath()).ReadText("Console Backup", "Backup Time", ""),
             std::string("02:00"));
    QVERIFY(!Env::Default()->FileExists(CronFile()));
  }

  void unwritableCronFolderIsReportedAfterSaving() {
    PlaceConsoleProgram();
    auto form = MakeForm();
    // The environment is read at save time, so moving the cron folder after building the form
    // still takes effect; the missing folder makes the task write fail.
    env_->cron_places->cron_folder = *cron_folder_ / "missing";
    FillValid(form.get());
    QTest::mouseClick(form->btnSave, Qt::LeftButton);
    QVERIFY2(form->lblStatus->text().startsWith(QStringLiteral(
                 "Settings saved, but scheduling failed: Could not write the scheduled task ")),
             qPrintable(form->lblStatus->text()));
    QCOMPARE(Colour(form->lblStatus), QColor(255, 0, 0));
    // Scheduling fails only after the settings file has been written.
    QVERIFY(Env::Default()->FileExists(SettingsPath()));
  }

  // Root saves and schedules only into a layout that root alone can change: otherwise the
  // place is named in red, and neither the settings nor the daily start are written.
  void unsafeLayoutIsShownInRedAndNothingIsSaved_data() {
    QTest::addColumn<QString>("unsafe");
    QTest::newRow("program folder its group may write") << QStringLiteral("folder");
    QTest::newRow("settings file of the server's account") << QStringLiteral("settings");
    QTest::newRow("console program of another account") << QStringLiteral("console");
    QTest::newRow("client library of another account") << QStringLiteral("library");
  }

  void unsafeLayoutIsShownInRedAndNothingIsSaved() {
    QFETCH(QString, unsafe);
    PlaceConsoleProgram();
    const std::string before = "[Console Backup]\r\nBackup Number=4\r\n";
    program_folder_->Write("ORV_ConsoleBackup.ini", before);
    // A folder outside the program folder, for the client library of another account.
    TempFolder others;
    auto form = MakeForm();
    FillValid(form.get());
    // Changes only the owner, keeping the group; giving a file to another account needs root, so
    // these cases assume the tests run as root.
    auto own = [](const std::string& path, const char* user) {
      const struct passwd* entry = ::getpwnam(user);
      QVERIFY(entry != nullptr);
      QCOMPARE(::chown(path.c_str(), entry->pw_uid, static_cast<gid_t>(-1)), 0);
    };
    std::string place;
    if (unsafe == QStringLiteral("folder")) {
      // A group-writable program folder lets others replace what root will run.
      QCOMPARE(::chmod(program_folder_->path().c_str(), 0775), 0);
      place = program_folder_->path() + " (root, 0775)";
    } else if (unsafe == QStringLiteral("settings")) {
      // The settings file is given to another account and made group-readable.
      QCOMPARE(::chmod(SettingsPath().c_str(), 0640), 0);
      own(SettingsPath(), "firebird");
      place = SettingsPath() + " (firebird, 0640)";
    } else if (unsafe == QStringLiteral("console")) {
      const std::string console = ProgramFolder() + "ORV_RoveRurare_Console";
      QCOMPARE(::chmod(console.c_str(), 0700), 0);
      own(console, "nobody");
      place = console + " (nobody, 0700)";
    } else {
      // The library gets the default mode 0644 and another owner, which is enough to make it
      // unsafe.
      const std::string library = others.Write("libfbclient.so.2", "");
      own(library, "nobody");
      // Pointing discovery at that library after construction makes the save check it.
      form->Model().Discovered.client_library = library;
      place = library + " (nobody, 0644)";
    }
    QTest::mouseClick(form->btnSave, Qt::LeftButton);
    // The status names the unsafe place with its owner and mode in brackets.
    QCOMPARE(Text(form->lblStatus), "Unsafe permissions: " + place + ".");
    QCOMPARE(Colour(form->lblStatus), QColor(255, 0, 0));
    // The check comes before any write: the settings file is unchanged and no cron file exists.
    QCOMPARE(ReadAll(SettingsPath()), before);
    QVERIFY(!Env::Default()->FileExists(CronFile()));
    QVERIFY(boxes_.empty());
  }

  // A full stop is added unless the text is empty or already ends in a full stop, a closing
  // bracket or an exclamation mark.
  void errorsOfHandlersReachTheStandardErrorReport() {
    QCOMPARE(WithFinalFullStop("Boom"), std::string("Boom."));
    QCOMPARE(WithFinalFullStop("Done."), std::string("Done."));
    QCOMPARE(WithFinalFullStop("(code 5)"), std::string("(code 5)"));
    QCOMPARE(WithFinalFullStop("Wait!"), std::string("Wait!"));
    QCOMPARE(WithFinalFullStop(""), std::string(""));
    // RunGuarded catches the thrown Error and shows one critical box under the program's caption;
    // the leading carriage return is kept and the full stop added.
    RunGuarded([] { throw Error("\rServer said no"); });
    QCOMPARE(boxes_.size(), size_t{1});
    QCOMPARE(boxes_[0].icon, QMessageBox::Critical);
    QCOMPARE(boxes_[0].caption, std::string("ORV3 Scheduled Backup Setup"));
    QCOMPARE(boxes_[0].text, std::string("\rServer said no."));
  }

  void nonElevatedStartRelaunchesThroughPkexecAndEnds() {
    env_->elevated = false;
    env_->process_exit_code = 0;
    // Only DISPLAY and XAUTHORITY are set; the empty Wayland and runtime variables must not be
    // passed on.
    env_->env_vars["DISPLAY"] = ":7";
    env_->env_vars["XAUTHORITY"] = "/home/u/.Xauthority";
    env_->env_vars["WAYLAND_DISPLAY"] = "";
    env_->env_vars["XDG_RUNTIME_DIR"] = "";
    char name[] = "ORV_RezoravOvudedUzide";
    char extra[] = "--not-passed-on";
    // The extra argument checks that the command line is not passed on to the relaunched program.
    char* argv[] = {name, extra, nullptr};
    try {
      // RunSetupProgram ends the first process by throwing ProcessExit, which the test catches
      // instead of exiting.
      RunSetupProgram(2, argv);
      QFAIL("the first process must end");
    } catch (const ProcessExit& exit) {
      QCOMPARE(exit.Code(), 0);
    }
    QCOMPARE(env_->processes.size(), size_t{1});
    // pkexec starts /usr/bin/env with the two display variables and the executable's full path,
    // not argv[0].
    std::vector<std::string> expected = {"pkexec", "/usr/bin/env", "DISPLAY=:7",
                                         "XAUTHORITY=/home/u/.Xauthority",
                                         *program_folder_ / "ORV_RezoravOvudedUzide"};
    QCOMPARE(env_->processes[0], expected);
    QVERIFY(boxes_.empty());
  }

  // Exit code 126 means the prompt was dismissed; 127 is told apart by pkexec's error text; -1
  // means pkexec could not be started.
  void refusedOrImpossibleElevationShowsOneWarningSayingWhatToDo_data() {
    QTest::addColumn<int>("pkexec_exit");
    QTest::addColumn<QString>("pkexec_said");
    QTest::addColumn<QString>("advice");
    const QString declined = QStringLiteral(
        "Please start it from the desktop menu, which asks for an administrator's password, or "
        "from a terminal of the graphical session with either of:\r\rpkexec <program>\rsudo -E "
        "<program>");
    const QString instead = QStringLiteral(
        "Please run it as root from a terminal of the graphical session instead:\r\rsudo -E "
        "<program>");
    QTest::newRow("prompt dismissed") << 126 << QString() << declined;
    // Being refused gets the same advice as dismissing the prompt.
    QTest::newRow("not authorized")
        << 127
        << QStringLiteral(
               "Error executing command as another user: Not authorized\n\n"
               "This incident has been reported.\n")
        << declined;
    QTest::newRow("no authentication agent")
        << 127
        << QStringLiteral(
               "Error executing command as another user: No authentication agent "
               "found.\n")
        << QStringLiteral(
               "pkexec found no authentication agent to ask for an administrator's "
               "password. ") +
               instead;
    QTest::newRow("pkexec missing")
        << -1 << QString()
        << QStringLiteral(
               "pkexec is not installed or could not reach polkit to ask for an "
               "administrator's password. ") +
               instead;
  }

  // RelaunchElevated is called directly: one process is attempted, one warning box is shown, and
  // the first process still ends with code 0.
  void refusedOrImpossibleElevationShowsOneWarningSayingWhatToDo() {
    QFETCH(int, pkexec_exit);
    QFETCH(QString, pkexec_said);
    QFETCH(QString, advice);
    env_->elevated = false;
    env_->process_exit_code = pkexec_exit;
    env_->process_error_output = pkexec_said.toStdString();
    try {
      RelaunchElevated();
      QFAIL("the first process must end");
    } catch (const ProcessExit& exit) {
      QCOMPARE(exit.Code(), 0);
    }
    QCOMPARE(env_->processes.size(), size_t{1});
    QCOMPARE(boxes_.size(), size_t{1});
    QCOMPARE(boxes_[0].icon, QMessageBox::Warning);
    QCOMPARE(boxes_[0].caption, std::string("Elevation Required"));
    const QString program = QString::fromStdString(*program_folder_ / "ORV_RezoravOvudedUzide");
    // The advice names the executable's full path wherever it says <program>.
    QCOMPARE(QString::fromStdString(boxes_[0].text),
             QStringLiteral("This tool needs to run as root to save schedule settings. ") +
                 QString(advice).replace(QStringLiteral("<program>"), program));
  }

  // When the window opens, the status line says in red when cron's daily task is not the
  // one the settings file holds; it says nothing when they agree or nothing was saved.
  void dailyTaskThatDiffersFromTheSavedTimeIsShownWhenTheWindowOpens_data() {
    // A null QString marks a missing file, which the test must tell apart from an empty one.
    QTest::addColumn<QString>("saved");     // "Backup Time"; null: no settings file
    QTest::addColumn<QString>("schedule");  // the cron line's first fields; null: no file
    QTest::addColumn<QString>("status");
    const QString none;
    QTest::newRow("as saved") << QStringLiteral("03:30") << QStringLiteral("30 03 * * *") << none;
    // An hour written without its leading zero is the same time as the saved one.
    QTest::newRow("hour written by hand without its zero")
        << QStringLiteral("03:30") << QStringLiteral("30 3 * * *") << none;
    QTest::newRow("cron file edited by hand")
        << QStringLiteral("02:00") << QStringLiteral("30 03 * * *")
        << QStringLiteral(
               "The daily task runs at 03:30, not at the saved 02:00: save to schedule it again.");
    QTest::newRow("settings file edited by hand")
        << QStringLiteral("23:59") << QStringLiteral("00 02 * * *")
        << QStringLiteral(
               "The daily task runs at 02:00, not at the saved 23:59: save to schedule it again.");
    QTest::newRow("no cron file") << QStringLiteral("02:00") << none
                                  << QStringLiteral(
                                         "No daily task is scheduled: save to schedule it.");
    // A schedule limited to some weekdays cannot be compared with a daily time, so the file is
    // named and a new save is advised.
    QTest::newRow("cron file that runs on weekdays only")
        << QStringLiteral("02:00") << QStringLiteral("00 02 * * 1-5")
        << QStringLiteral(
               "Could not check the daily task: <file> does not run every day. Save "
               "to schedule it again.");
    // With no saved time there is nothing to compare with, so the status stays empty whatever cron
    // holds.
    QTest::newRow("nothing saved yet") << none << QStringLiteral("30 03 * * *") << none;
    QTest::newRow("nothing saved nor scheduled") << none << none << none;
  }

  void dailyTaskThatDiffersFromTheSavedTimeIsShownWhenTheWindowOpens() {
    QFETCH(QString, saved);
    QFETCH(QString, schedule);
    QFETCH(QString, status);
    PlaceConsoleProgram();
    if (!saved.isNull()) {
      program_folder_->Write("ORV_ConsoleBackup.ini",
                             "[Console Backup]\r\nBackup Time=" + saved.toStdString() + "\r\n");
    }
    if (!schedule.isNull()) {
      // The cron file gets the same header comment and command line a save would write, differing
      // only in its schedule fields.
      cron_folder_->Write("ORV3-Scheduled-Database-Backup",
                          "# ORV3 Scheduled Database Backup: written by the backup setup program "
                          "on every save.\n" +
                              schedule.toStdString() + " root cd \"" + run_folder_->path() +
                              "\" && \"" + ProgramFolder() +
                              "ORV_RoveRurare_Console\" >/dev/null 2>&1\n");
    }
    auto form = MakeForm();
    // The check is run directly instead of by showing the window.
    form->CheckDailyTask();
    QCOMPARE(form->lblStatus->text(),
             QString(status).replace(QStringLiteral("<file>"), QString::fromStdString(CronFile())));
    // Only a message is coloured red; an empty status has no colour to check.
    if (!status.isEmpty()) QCOMPARE(Colour(form->lblStatus), QColor(255, 0, 0));
    QVERIFY(boxes_.empty());
  }

  // The cron file says 03:30 and the settings 02:00; saving 02:00 must reschedule it so that a new
  // window finds both in agreement.
  void savingAfterAMismatchSchedulesTheSavedTimeAndTheWindowThenSaysNothing() {
    PlaceConsoleProgram();
    program_folder_->Write("ORV_ConsoleBackup.ini", "[Console Backup]\r\nBackup Time=02:00\r\n");
    cron_folder_->Write("ORV3-Scheduled-Database-Backup",
                        "30 03 * * * root cd \"" + run_folder_->path() + "\" && \"" +
                            ProgramFolder() + "ORV_RoveRurare_Console\" >/dev/null 2>&1\n");
    auto form = MakeForm();
    form->CheckDailyTask();
    QVERIFY(form->lblStatus->text().startsWith(QStringLiteral("The daily task runs at 03:30")));
    FillValid(form.get());
    QTest::mouseClick(form->btnSave, Qt::LeftButton);
    QCOMPARE(form->lblStatus->text(),
             QStringLiteral("Done. Scheduled backup will run daily at 02:00."));
    // A second form reads both files again, as reopening the program would.
    auto reopened = MakeForm();
    reopened->CheckDailyTask();
    QCOMPARE(reopened->lblStatus->text(), QString());
    QCOMPARE(reopened->Model().SavedTime, std::string("02:00"));
  }
};

}  // namespace orv

// QTEST_MAIN creates the application and runs every private slot as a test; the moc include
// supplies the meta code for a Q_OBJECT class defined in a .cpp file.
QTEST_MAIN(orv::SetupFormTest)
#include "setup_form_test.moc"
