// Databases and backup files at paths with non-ASCII letters, blanks and "=", against the
// local server, in the process locales the programs run in: the C locale that the
// platform layer leaves set (a scheduled job has no LANG at all) and C.UTF-8.
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "fbaccess/backup_service.h"
#include "fbaccess/fb_connection.h"
#include "fbaccess/fb_query.h"
#include "fbaccess/fb_test_server.h"
#include "platform/env.h"

namespace orv {
namespace {

// Sets the process locale for the life of the object.
class ProcessLocale {
 public:
  explicit ProcessLocale(const char* name) { ok_ = std::setlocale(LC_ALL, name) != nullptr; }
  ~ProcessLocale() { std::setlocale(LC_ALL, "C"); }
  bool ok() const { return ok_; }

 private:
  bool ok_ = false;
};

// A folder below a server folder, made and given to the server's account.
std::string ServerSubfolder(const ServerFolder& parent, const std::string& name) {
  const std::string path = parent / name;
  const CommandResult made =
      RunCommand("mkdir " + ShellQuote(path) + " && chown firebird:firebird " + ShellQuote(path));
  EXPECT_EQ(made.exit_code, 0) << made.output;
  return path;
}

TEST(NonAsciiPathTest, DatabaseAttachedAndBackedUpIntoAFolderWithEqualsAndAccents) {
  for (const char* locale : {"C", "C.UTF-8"}) {
    SCOPED_TRACE(locale);
    DisposableDatabase source;
    ServerFolder place;
    const std::string database = ServerSubfolder(place, "Büro Daten=1") + "/app é=ü.fdb";
    const CommandResult copied =
        RunCommand("cp " + ShellQuote(source.path()) + " " + ShellQuote(database) +
                   " && chown firebird:firebird " + ShellQuote(database));
    ASSERT_EQ(copied.exit_code, 0) << copied.output;
    const std::string backup = ServerSubfolder(place, "Sicherung é =2") + "/ORVBackup.fbk";

    ProcessLocale process_locale(locale);
    ASSERT_TRUE(process_locale.ok());
    {
      TFBConnection connection;
      connection.SetServer(kTestServer);
      connection.SetDatabase(database);
      connection.SetUsername(kAppUser);
      connection.SetPassword(kAppPassword);
      connection.OpenConnection();
      TFBQuery query;
      query.SetConnection(&connection);
      query.SetSQL("SELECT MON$DATABASE_NAME FROM MON$DATABASE");
      query.ExecuteSelect();
      // The server names the file by the very bytes given.
      EXPECT_EQ(query.FieldByName("MON$DATABASE_NAME").AsString(), database);
    }

    TFBBackupService service;
    service.SetServer(kTestServer);
    service.SetUsername("SYSDBA");
    service.SetPassword(kSysdbaPassword);
    service.SetDatabase(database);
    service.SetBackupFile({backup});
    service.SetVerbose(true);
    service.AttachServiceManager();
    service.StartServiceAction();
    std::string last;
    while (service.ServiceStillRunning()) {
      const std::string line = service.ReadServiceLine();
      if (!line.empty()) last = line;
      if (line.empty()) Env::Current()->SleepMs(100);
    }
    for (std::string line; !(line = service.ReadServiceLine()).empty();) last = line;
    service.DetachServiceManager();
    EXPECT_NE(last.find("closing file, committing, and finishing"), std::string::npos) << last;
    ASSERT_TRUE(Env::Current()->FileExists(backup));
    // The process keeps its locale.
    EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), locale);

    ServerFolder restored;
    const std::string target = restored / "restored.fdb";
    const CommandResult restore = RestoreWithGbak(backup, target);
    ASSERT_EQ(restore.exit_code, 0) << restore.output;
    EXPECT_EQ(restore.output.find("not online"), std::string::npos) << restore.output;
    const CommandResult rows =
        RunIsql(target, "SET HEADING OFF;\nselect count(*) from Producers;\nDROP DATABASE;");
    EXPECT_EQ(rows.exit_code, 0) << rows.output;
    EXPECT_NE(rows.output.find("6"), std::string::npos) << rows.output;
  }
}

}  // namespace
}  // namespace orv
