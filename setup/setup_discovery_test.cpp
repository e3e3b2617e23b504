// Connection discovery and the user list against the local Firebird server with the
// sample database (tools/firebird-up.sh): the window finds the database from the
// application's per-user settings file, fills its connection line and lists the users.
#include <QComboBox>
#include <QLabel>
#include <QtTest>
#include <filesystem>

#include "fbaccess/fb_connection.h"
#include "fbaccess/fb_test_server.h"
#include "platform/env.h"
#include "platform/test_env.h"
#include "setup/discovery.h"
#include "setup/message_box.h"
#include "setup/setup_form.h"

namespace orv {

class SetupDiscoveryTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<TestEnv> env_;
  std::unique_ptr<TempFolder> program_folder_;
  std::unique_ptr<TempFolder> home_;
  std::vector<MessageBoxCall> boxes_;

  std::string ConfFile() const { return *home_ / ".config/Quintara, Inc./Valdane Version 3.conf"; }
  void WriteConf(const std::string& contents) const {
    home_->Write(".config/Quintara, Inc./Valdane Version 3.conf", contents);
  }
  std::unique_ptr<TSetupForm> MakeForm() const { return std::make_unique<TSetupForm>(); }
  static std::vector<std::string> Items(const QComboBox* box) {
    std::vector<std::string> items;
    for (int i = 0; i < box->count(); ++i) items.push_back(box->itemText(i).toStdString());
    return items;
  }

 private slots:
  void init() {
    env_ = std::make_unique<TestEnv>();
    program_folder_ = std::make_unique<TempFolder>();
    home_ = std::make_unique<TempFolder>();
    env_->executable_path = *program_folder_ / "ORV_RezoravOvudedUzide";
    env_->env_vars["HOME"] = home_->path();
    env_->env_vars["PKEXEC_UID"] = "";
    env_->env_vars["SUDO_UID"] = "";
    boxes_.clear();
    SetMessageBoxHook([this](const MessageBoxCall& call) { boxes_.push_back(call); });
  }

  void cleanup() {
    SetMessageBoxHook(nullptr);
    home_.reset();
    program_folder_.reset();
    env_.reset();
  }

  void discoveryFillsTheConnectionLineAndListsTheUsers() {
    // Written as Qt writes its settings: the group's blank escaped.
    WriteConf("[Data%20Connection]\nAlias=ORVAPP\nHost=127.0.0.1\nPort=3050\n");
    program_folder_->Write("ORV_ConsoleBackup.ini",
                           "[Console Backup]\r\nBackup Manager=jsmith\r\n");
    auto form = MakeForm();
    QCOMPARE(form->Model().DataConnectionFile, ConfFile());
    form->FormShow();
    QVERIFY(boxes_.empty());
    QVERIFY(!form->Model().Terminated);
    QCOMPARE(form->lblConn->text(), QStringLiteral("Backing up: 127.0.0.1  (alias: ORVAPP)"));
    QCOMPARE(form->Model().Discovered.database_path, std::string(kSampleDatabaseFile));
    QCOMPARE(form->Model().Discovered.host, std::string("127.0.0.1"));
    QCOMPARE(form->Model().Discovered.port, std::string("3050"));
    QCOMPARE(form->Model().Discovered.alias, std::string("ORVAPP"));
    QCOMPARE(form->Model().Discovered.client_library, std::string("libfbclient.so.2"));
    QVERIFY(form->Model().FBConnection1->Connected());
    // 'Y' (RWALKER, KDAVIS) and NULL (MBROWN) are left out; the server's order is kept.
    std::vector<std::string> expected = {"ADMIN", "JSMITH", "TLEE"};
    QCOMPARE(Items(form->cboManager), expected);
    // The stored user differs only in letter case: the listed spelling is selected.
    QCOMPARE(form->cboManager->currentIndex(), 1);
    QCOMPARE(form->cboManager->currentText(), QStringLiteral("JSMITH"));
  }

  void openingTheWindowSaysWhenTheDailyTaskRunsAtAnotherTime() {
    WriteConf("[Data Connection]\nAlias=ORVAPP\nHost=127.0.0.1\nPort=3050\n");
    program_folder_->Write("ORV_ConsoleBackup.ini", "[Console Backup]\r\nBackup Time=02:00\r\n");
    TempFolder cron;
    env_->cron_places = TestEnv::CronPlaces{cron.path(), cron / "run"};
    cron.Write("ORV3-Scheduled-Database-Backup",
               "30 03 * * * root cd \"/var/lib/orv3-backup\" && \"" +
                   *program_folder_ / "ORV_RoveRurare_Console\" >/dev/null 2>&1\n");
    auto form = MakeForm();
    QCOMPARE(form->lblStatus->text(), QString());
    form->FormShow();
    QVERIFY(boxes_.empty());
    QCOMPARE(
        form->lblStatus->text(),
        QStringLiteral(
            "The daily task runs at 03:30, not at the saved 02:00: save to schedule it again."));
    QCOMPARE(form->lblStatus->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    // The users are listed all the same.
    QCOMPARE(form->cboManager->count(), 3);
  }

  void aStoredUserNoLongerListedGivesTheFirstUser() {
    WriteConf("[Data Connection]\r\nAlias=ORVAPP\r\nHost=127.0.0.1\r\nPort=3050\r\n");
    program_folder_->Write("ORV_ConsoleBackup.ini", "[Console Backup]\r\nBackup Manager=GONE\r\n");
    auto form = MakeForm();
    form->FormShow();
    QCOMPARE(form->cboManager->currentText(), QStringLiteral("ADMIN"));
  }

  void aClientLibraryBesideTheProgramIsUsed() {
    WriteConf("[Data Connection]\nAlias=ORVAPP\nHost=127.0.0.1\nPort=3050\n");
    std::string beside = *program_folder_ / "libfbclient.so.2";
    QVERIFY(std::filesystem::copy_file("/usr/lib/x86_64-linux-gnu/libfbclient.so.2", beside));
    auto form = MakeForm();
    form->FormShow();
    QCOMPARE(form->Model().Discovered.client_library, beside);
    QVERIFY(boxes_.empty());
  }

  void noHostEndsTheProgramWithTheSetupMessage_data() {
    QTest::addColumn<QString>("contents");
    QTest::newRow("no file") << QString();
    QTest::newRow("no group") << QStringLiteral("[Other]\nHost=127.0.0.1\n");
    QTest::newRow("empty host") << QStringLiteral("[Data Connection]\nAlias=ORVAPP\nHost=\n");
  }

  void noHostEndsTheProgramWithTheSetupMessage() {
    QFETCH(QString, contents);
    if (!contents.isNull()) WriteConf(contents.toStdString());
    auto form = MakeForm();
    form->FormShow();
    QCOMPARE(boxes_.size(), size_t{1});
    QCOMPARE(boxes_[0].caption, std::string("ERROR"));
    QCOMPARE(boxes_[0].icon, QMessageBox::Critical);
    // The message names the file that was read, then the group Host belongs in.
    QCOMPARE(boxes_[0].text,
             "*** ORV has not been setup properly on this computer or there is "
             "missing Host information in " +
                 ConfFile() + ".\rHost is read from the group [Data Connection] of that file.");
    QVERIFY(form->Model().Terminated);
    QCOMPARE(form->lblConn->text(), QStringLiteral("Connection info loading..."));
    QCOMPARE(form->cboManager->count(), 0);
    QVERIFY(!form->Model().FBConnection1->Connected());
    // A missing file is left behind empty, as the application would create it.
    QVERIFY(Env::Default()->FileExists(ConfFile()));
  }

  void unreachableServerEndsTheProgramWithTheServersMessage() {
    WriteConf("[Data Connection]\nAlias=ORVAPP\nHost=127.0.0.1\nPort=3099\n");
    auto form = MakeForm();
    form->FormShow();
    QCOMPARE(boxes_.size(), size_t{1});
    QCOMPARE(boxes_[0].caption, std::string("ERROR"));
    QVERIFY(form->Model().Terminated);
    // The same connection attempt, made directly, gives the message the box must carry.
    TFBConnection direct;
    direct.SetDatabase("ORVAPP");
    direct.SetServer("127.0.0.1/3099");
    direct.SetUsername("ORVAPP");
    direct.SetPassword("R&Tkqz41");
    std::string reason;
    try {
      direct.OpenConnection();
    } catch (const Error& error) {
      reason = error.Message();
    }
    QVERIFY(!reason.empty());
    const std::string& text = boxes_[0].text;
    std::string head =
        "Unable to connect to the database at 127.0.0.1.\r" + std::string(47, '-') + "\r";
    QCOMPARE(text, head + reason);
    QCOMPARE(std::count(head.begin(), head.end(), '\r'), 2L);
    QVERIFY(text.find('\n') == std::string::npos);
    QCOMPARE(form->lblConn->text(), QStringLiteral("Connection info loading..."));
  }

  void refusedLoginEndsTheProgram() {
    WriteConf("[Data Connection]\nAlias=NO_SUCH_ALIAS\nHost=127.0.0.1\nPort=3050\n");
    auto form = MakeForm();
    form->FormShow();
    QCOMPARE(boxes_.size(), size_t{1});
    QVERIFY(boxes_[0].text.rfind("Unable to connect to the database at 127.0.0.1.\r", 0) == 0);
    QVERIFY(form->Model().Terminated);
  }

  void anErrorWhileListingUsersReachesTheStandardErrorReport() {
    // A database without the users' table: discovery succeeds, the listing fails.
    DisposableDatabase database("empty-dialect1");
    WriteConf("[Data Connection]\nAlias=" + database.path() + "\nHost=127.0.0.1\nPort=3050\n");
    auto form = MakeForm();
    RunGuarded([&form] { form->FormShow(); });
    QCOMPARE(boxes_.size(), size_t{1});
    QCOMPARE(boxes_[0].icon, QMessageBox::Critical);
    QCOMPARE(boxes_[0].caption, std::string("ORV3 Scheduled Backup Setup"));
    QVERIFY2(QString::fromStdString(boxes_[0].text)
                 .contains(QStringLiteral("PRODUCERS"), Qt::CaseInsensitive),
             boxes_[0].text.c_str());
    // The window stays open with what was found; nothing is listed or preselected.
    QVERIFY(!form->Model().Terminated);
    QCOMPARE(form->lblConn->text().toStdString(),
             "Backing up: 127.0.0.1  (alias: " + database.path() + ")");
    QCOMPARE(form->cboManager->count(), 0);
    QCOMPARE(form->cboManager->currentText(), QString());
  }

  void noListedUsersLeavesTheBoxEmpty() {
    DisposableDatabase database("full");
    CommandResult update =
        RunIsql(database.path(), "UPDATE PRODUCERS SET REMOTE_WORKER = 'Y'; COMMIT;");
    QVERIFY2(update.exit_code == 0, update.output.c_str());
    WriteConf("[Data Connection]\nAlias=" + database.path() + "\nHost=127.0.0.1\nPort=3050\n");
    program_folder_->Write("ORV_ConsoleBackup.ini",
                           "[Console Backup]\r\nBackup Manager=JSMITH\r\n");
    auto form = MakeForm();
    form->FormShow();
    QVERIFY(boxes_.empty());
    QCOMPARE(form->cboManager->count(), 0);
    QCOMPARE(form->cboManager->currentText(), QString());
    QCOMPARE(form->Model().Discovered.database_path, database.path());
  }

  void anEmptyPortStillConnects() {
    WriteConf("[Data Connection]\nAlias=ORVAPP\nHost=127.0.0.1\nPort=\n");
    auto form = MakeForm();
    form->FormShow();
    QVERIFY2(boxes_.empty(), boxes_.empty() ? "" : boxes_[0].text.c_str());
    QCOMPARE(form->Model().FBConnection1->Server(), std::string("127.0.0.1/"));
    QCOMPARE(form->Model().Discovered.port, std::string());
    QCOMPARE(form->Model().Discovered.database_path, std::string(kSampleDatabaseFile));
  }

  void invokingUsersSettingsFileIsRead() {
    env_->env_vars["PKEXEC_UID"] = "0";
    QCOMPARE(DataConnectionFilePath(),
             std::string("/root/.config/Quintara, Inc./Valdane Version 3.conf"));
    env_->env_vars["PKEXEC_UID"] = "";
    env_->env_vars["SUDO_UID"] = "65534";
    QCOMPARE(DataConnectionFilePath(),
             std::string("/nonexistent/.config/Quintara, Inc./Valdane Version 3.conf"));
  }
};

}  // namespace orv

QTEST_MAIN(orv::SetupDiscoveryTest)
#include "setup_discovery_test.moc"
