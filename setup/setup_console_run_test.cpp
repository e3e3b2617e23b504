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
    env.scheduler_running = true;  // the entry is written, then run here as cron would
    const std::string work = current / "orv3-backup";
    env.cron_places = TestEnv::CronPlaces{cron.path(), work};
    home.Write(".config/Quintara, Inc./Valdane Version 3.conf",
               "[Data Connection]\nAlias=ORVAPP\nHost=127.0.0.1\nPort=3050\n");
    std::string console = program / "ORV_RoveRurare_Console";
    QVERIFY(std::filesystem::copy_file(ORV_CONSOLE_PROGRAM, console));
    QCOMPARE(RunCommand("chmod 755 " + ShellQuote(console)).exit_code, 0);

    {
      TSetupForm form;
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

    // The command of the cron line, run by the shell as cron runs it: from the run's own
    // working folder, which saving the schedule made.
    std::string entry;
    QVERIFY(Env::Default()->ReadFile(cron / "ORV3-Scheduled-Database-Backup", &entry));
    const std::string user = " root ";
    const size_t command_start = entry.rfind(user);
    QVERIFY2(command_start != std::string::npos, entry.c_str());
    std::string command = entry.substr(command_start + user.size());
    command.pop_back();
    CommandResult run = RunCommand(command);
    QCOMPARE(run.exit_code, 0);
    std::string log;
    QVERIFY(Env::Default()->ReadFile(work + "/ORV_Backup.log", &log));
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
