// TFBBackupService against the local server set up by tools/firebird-up.sh. Every backup
// is checked by restoring it with gbak.
#include "fbaccess/backup_service.h"

#include <gtest/gtest.h>

#include "fbaccess/fb_error.h"
#include "fbaccess/fb_test_server.h"
#include "platform/env.h"
#include "platform/test_mount.h"

namespace orv {
namespace {

// A client with the settings of the console's backup stage.
std::unique_ptr<TFBBackupService> BackupClient(const std::string& database,
                                               const std::string& file) {
  auto service = std::make_unique<TFBBackupService>();
  service->SetDatabase(database);
  service->SetUsername("SYSDBA");
  service->SetPassword(kSysdbaPassword);
  service->SetBackupFile({file});
  service->SetVerbose(true);
  service->SetClientLibrary("");
  service->SetProtocol(TFBProtocol::TCP);
  service->SetLoginPrompt(false);
  service->SetServer(kTestServer);
  return service;
}

// Polls like the console: lines while the service runs, then the lines still waiting
// once it has stopped, up to the empty line that ends the output.
std::vector<std::string> RunToEnd(TFBBackupService& service) {
  std::vector<std::string> lines;
  while (service.ServiceStillRunning()) {
    const std::string line = service.ReadServiceLine();
    if (!line.empty()) lines.push_back(line);
    if (line.empty()) Env::Current()->SleepMs(100);
  }
  for (std::string line = service.ReadServiceLine(); !line.empty();
       line = service.ReadServiceLine()) {
    lines.push_back(line);
  }
  return lines;
}

TEST(BackupServiceTest, VerboseBackupRestoresWithGbak) {
  ServerFolder folder;
  const std::string file = folder / "ORVBackup.fbk";
  auto service = BackupClient(kSampleAlias, file);
  EXPECT_EQ(service->ServiceManager(), "127.0.0.1/3050:service_mgr");
  service->AttachServiceManager();
  EXPECT_TRUE(service->Active());
  service->StartServiceAction();
  const std::vector<std::string> lines = RunToEnd(*service);
  EXPECT_TRUE(service->EndOfOutput());
  // Once ended, reads answer empty without asking the server.
  EXPECT_EQ(service->ReadServiceLine(), "");
  service.reset();

  ASSERT_GT(lines.size(), 10u);
  EXPECT_NE(lines.back().find("closing file, committing, and finishing"), std::string::npos)
      << lines.back();
  for (const std::string& line : lines) EXPECT_EQ(line.find("WARNING:"), std::string::npos);
  ASSERT_TRUE(Env::Current()->FileExists(file));

  ServerFolder restored;
  const std::string target = restored / "restored.fdb";
  const CommandResult restore = RestoreWithGbak(file, target);
  ASSERT_EQ(restore.exit_code, 0) << restore.output;
  EXPECT_EQ(restore.output.find("not online"), std::string::npos) << restore.output;
  const CommandResult rows =
      RunIsql(target, "SET HEADING OFF;\nselect count(*) from Producers;\nDROP DATABASE;");
  EXPECT_EQ(rows.exit_code, 0) << rows.output;
  EXPECT_NE(rows.output.find("6"), std::string::npos) << rows.output;
}

TEST(BackupServiceTest, QuietBackupHasNoLinesButAFile) {
  ServerFolder folder;
  const std::string file = folder / "ORVBackup.fbk";
  auto service = BackupClient(kSampleAlias, file);
  service->SetVerbose(false);
  service->AttachServiceManager();
  service->StartServiceAction();
  EXPECT_TRUE(RunToEnd(*service).empty());
  service.reset();
  EXPECT_TRUE(Env::Current()->FileExists(file));
}

void ExpectRefusedAttach(TFBBackupService& service) {
  try {
    service.AttachServiceManager();
    FAIL() << "attached to " << service.ServiceManager();
  } catch (const EFBError& e) {
    ASSERT_FALSE(e.Message().empty());
    EXPECT_EQ(e.Message()[0], '\r');
  }
  EXPECT_FALSE(service.Active());
}

TEST(BackupServiceTest, WrongPasswordAndWrongPort) {
  ServerFolder folder;
  auto wrong_password = BackupClient(kSampleAlias, folder / "a.fbk");
  wrong_password->SetPassword("wrong");
  ExpectRefusedAttach(*wrong_password);
  auto wrong_port = BackupClient(kSampleAlias, folder / "b.fbk");
  wrong_port->SetServer("127.0.0.1/3059");
  ExpectRefusedAttach(*wrong_port);
}

TEST(BackupServiceTest, MissingClientLibrary) {
  auto service = BackupClient(kSampleAlias, "/tmp/x.fbk");
  service->SetClientLibrary("/nonexistent/libfbclient.so.2");
  try {
    service->AttachServiceManager();
    FAIL() << "attached without a client library";
  } catch (const Error& e) {
    EXPECT_STREQ(e.TypeName(), "Exception");
    EXPECT_EQ(e.Message(), "Cannot load client DLL: /nonexistent/libfbclient.so.2");
  }
}

TEST(BackupServiceTest, MisuseIsRefused) {
  auto service = BackupClient(kSampleAlias, "/tmp/x.fbk");
  const std::pair<std::function<void()>, const char*> detached[] = {
      {[&] { service->StartServiceAction(); },
       "Cann't perform operation - service is not attached"},
      {[&] { service->ServiceStillRunning(); },
       "Cann't perform operation - service is not attached"},
      {[&] { service->ReadServiceLine(); }, "Query parameters missing or incorrect"},
  };
  for (const auto& [call, message] : detached) {
    try {
      call();
      FAIL() << "expected " << message;
    } catch (const Error& e) {
      EXPECT_EQ(e.Message(), message);
    }
  }
  service->AttachServiceManager();
  for (const auto& change : std::vector<std::function<void()>>{
           [&] { service->SetServer("other/3050"); }, [&] { service->SetPassword("x"); },
           [&] { service->SetUsername("x"); }, [&] { service->AttachServiceManager(); }}) {
    try {
      change();
      FAIL() << "changed an attached client";
    } catch (const Error& e) {
      EXPECT_EQ(e.Message(), "Cann't perform operation - service is attached");
    }
  }
}

// The server runs out of space part-way: the failure arrives as the failed status of a
// query after the backup started, never as an output line, and often only after the
// running flag has turned false. Reading to the end of the output must raise it.
TEST(BackupServiceTest, OutOfSpaceFailsAsAnError) {
  DisposableDatabase db;
  const CommandResult fill = RunIsql(
      db.path(),
      "SET TERM ^ ;\nEXECUTE BLOCK AS DECLARE I INTEGER = 0; DECLARE J INTEGER; "
      "DECLARE S VARCHAR(8000); BEGIN WHILE (I < 1500) DO BEGIN S = ''; J = 0; "
      "WHILE (J < 60) DO BEGIN S = S || UUID_TO_CHAR(GEN_UUID()); J = J + 1; END "
      "INSERT INTO BUCKSLIPS (PK_ID, TOCOL, REMARKS) VALUES (NEXT VALUE FOR GEN_BUCKSLIPS_ID, "
      "'X', :S); I = I + 1; END END^\nSET TERM ; ^\nCOMMIT;");
  ASSERT_EQ(fill.exit_code, 0) << fill.output;

  TempFolder small;
  std::string reason;
  auto mount = TestMount::Tmpfs(small.path(), 1 << 20, &reason);
  if (!mount) GTEST_SKIP() << "cannot mount a small file system: " << reason;
  ASSERT_EQ(RunCommand("chown firebird:firebird " + ShellQuote(small.path())).exit_code, 0);
  const std::string file = small / "ORVBackup.fbk";

  auto service = BackupClient(db.path(), file);
  service->AttachServiceManager();
  service->StartServiceAction();
  try {
    RunToEnd(*service);
    FAIL() << "a backup larger than its volume passed";
  } catch (const EFBError& e) {
    ASSERT_FALSE(e.Message().empty());
    EXPECT_EQ(e.Message()[0], '\r');
    EXPECT_NE(e.Message().find("free disk space exhausted"), std::string::npos) << e.Message();
  }
  EXPECT_FALSE(service->Active());
  service.reset();
  EXPECT_FALSE(Env::Current()->FileExists(file));
}

}  // namespace
}  // namespace orv
