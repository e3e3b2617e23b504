// The settings file the window saves drives a real console run: the window finds the
// sample database, the administrator's choices are saved, and the console program,
// started from the scheduled entry's folder as the scheduler would start it, makes a
// backup archive that the standard unzip accepts.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <filesystem>

#include "fbaccess/fb_test_server.h"
#include "platform/env.h"
#include "platform/test_env.h"
#include "setup/message_box.h"
#include "setup/numeric_edit.h"
#include "setup/setup_form.h"

namespace orv {

class SetupConsoleRunTest : public QObject {
  Q_OBJECT

 private slots:
  void consoleRunWithTheSavedSettingsSucceeds() {
    TestEnv env;
    ProgramFolder program;  // as installed: the run makes the server's backup folder inside
    TempFolder home, destination, current, cron;
    std::vector<MessageBoxCall> boxes;
    SetMessageBoxHook([&boxes](const MessageBoxCall& call) { boxes.push_back(call); });
    env.executable_path = program / "ORV_RezoravOvudedUzide";
    env.env_vars["HOME"] = home.path();
    env.env_vars["PKEXEC_UID"] = "";
    env.env_vars["SUDO_UID"] = "";
    env.cron_running = true;  // the entry is written, not run by a daemon
    home.Write(".config/Quintara, Inc./Valdane Version 3.conf",
               "[Data Connection]\nAlias=ORVAPP\nHost=127.0.0.1\nPort=3050\n");
    std::string console = program / "ORV_RoveRurare_Console";
    QVERIFY(std::filesystem::copy_file(ORV_CONSOLE_PROGRAM, console));
    QCOMPARE(RunCommand("chmod 755 " + ShellQuote(console)).exit_code, 0);

    {
      TSetupForm form;
      form.CronFolder = cron.path();
      form.FormShow();
      QVERIFY(boxes.empty());
      QCOMPARE(form.cboManager->currentText(), QStringLiteral("ADMIN"));
      form.edtDrive->setText(QString::fromStdString(destination.path()));
      form.edtLimit->setText(QStringLiteral("3"));
      QTest::mouseClick(form.btnSave, Qt::LeftButton);
      QCOMPARE(form.lblStatus->text(),
               QStringLiteral("Done. Scheduled backup will run daily at 02:00."));
    }
    SetMessageBoxHook(nullptr);

    CommandResult run =
        RunCommand("cd " + ShellQuote(current.path()) + " && " + ShellQuote(console));
    QCOMPARE(run.exit_code, 0);
    std::string log;
    QVERIFY(Env::Default()->ReadFile(current / "ORV_Backup.log", &log));
    QVERIFY2(log.find("###") == std::string::npos, log.c_str());
    QVERIFY2(log.find("Normal Program Termination.") != std::string::npos, log.c_str());
    std::string archive = destination / "ORV3BAK1.ZIP";
    CommandResult test = RunCommand("unzip -t " + ShellQuote(archive));
    QVERIFY2(test.exit_code == 0, test.output.c_str());
    QVERIFY2(QString::fromStdString(test.output)
                 .contains(QStringLiteral("ORVBackup.fbk"), Qt::CaseInsensitive),
             test.output.c_str());
    std::string settings;
    QVERIFY(Env::Default()->ReadFile(program / "ORV_ConsoleBackup.ini", &settings));
    QVERIFY2(settings.find("Backup Number=1\r\n") != std::string::npos, settings.c_str());
  }
};

}  // namespace orv

QTEST_MAIN(orv::SetupConsoleRunTest)
#include "setup_console_run_test.moc"
