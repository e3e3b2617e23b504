/*
 * Checks the connection string for each form of server, protocol and database, and how
 * SplitDatabase takes a database text apart. It also checks that TFBConnection keeps its server,
 * protocol and database in step. The last case shows that a blank database is refused with
 * "Database name missing".
 */
#include "fbaccess/connection_string.h"

#include <gtest/gtest.h>

#include "fbaccess/fb_connection.h"
#include "fbaccess/fb_error.h"

namespace orv {
namespace {

// One row of the ConnectionString table: the three inputs and the exact text expected.
struct StringCase {
  const char* server;
  TFBProtocol protocol;
  const char* database;
  const char* expected;
};

TEST(ConnectionStringTest, FormsOfServerAndDatabase) {
  // A port rides inside the server text unchanged. The rows after the first comment pass a
  // Database that names its own server, and that server must override the Server column.
  const StringCase cases[] = {
      {"SERVER1/3050", TFBProtocol::TCP, "D:\\Data\\app.fdb", "SERVER1/3050:D:\\Data\\app.fdb"},
      {"SERVER1/", TFBProtocol::TCP, "D:\\Data\\app.fdb", "SERVER1/:D:\\Data\\app.fdb"},
      {"127.0.0.1/3050", TFBProtocol::TCP, "ORVAPP", "127.0.0.1/3050:ORVAPP"},
      {"localhost/3050", TFBProtocol::TCP, "/var/lib/x.fdb", "localhost/3050:/var/lib/x.fdb"},
      {"LOCALHOST", TFBProtocol::TCP, "ORVAPP", "LOCALHOST:ORVAPP"},
      {"", TFBProtocol::TCP, "ORVAPP", "ORVAPP"},
      {"", TFBProtocol::TCP, "/var/lib/x.fdb", "/var/lib/x.fdb"},
      {"SRV", TFBProtocol::NetBEUI, "app.fdb", "\\\\SRV\\app.fdb"},
      {"SRV", TFBProtocol::SPX, "app.fdb", "SRV@app.fdb"},
      // The server part of Database wins over Server and protocol.
      {"SERVER1/3050", TFBProtocol::TCP, "OTHER:D:\\Data\\app.fdb", "OTHER:D:\\Data\\app.fdb"},
      {"SERVER1", TFBProtocol::SPX, "OTHER:app.fdb", "OTHER:app.fdb"},
      {"SERVER1", TFBProtocol::TCP, "\\\\NB\\share\\app.fdb", "\\\\NB\\share\\app.fdb"},
      {"SERVER1", TFBProtocol::TCP, "D:\\Data@2020\\app.fdb", "D:\\Data@2020\\app.fdb"},
      // A drive path or a single character after the colon is a plain path.
      {"SERVER1", TFBProtocol::TCP, "X:a", "SERVER1:X:a"},
  };
  for (const StringCase& c : cases) {
    // The streamed inputs name the failing row.
    EXPECT_EQ(ConnectionString(c.server, c.protocol, c.database), c.expected)
        << c.server << " + " << c.database;
  }
}

struct SplitCase {
  const char* database;
  bool has_server;
  const char* server;
  TFBProtocol protocol;
  const char* path;
};

TEST(ConnectionStringTest, ServerPartOfDatabase) {
  const SplitCase cases[] = {
      {"OTHER:D:\\Data\\app.fdb", true, "OTHER", TFBProtocol::TCP, "D:\\Data\\app.fdb"},
      {"D:/Data/app.fdb", true, "D", TFBProtocol::TCP, "/Data/app.fdb"},
      {"D:\\Data@2020\\app.fdb", true, "D:\\Data", TFBProtocol::SPX, "2020\\app.fdb"},
      {"\\\\SRV\\d\\app.fdb", true, "SRV", TFBProtocol::NetBEUI, "d\\app.fdb"},
      {"\\\\SRVONLY", true, "", TFBProtocol::NetBEUI, "SRVONLY"},
      {"127.0.0.1/3050:/var/lib/a.fdb", true, "127.0.0.1/3050", TFBProtocol::TCP, "/var/lib/a.fdb"},
      {"D:\\Data\\app.fdb", false, "", TFBProtocol::TCP, "D:\\Data\\app.fdb"},
      {"ORVAPP", false, "", TFBProtocol::TCP, "ORVAPP"},
      {"X:a", false, "", TFBProtocol::TCP, "X:a"},
  };
  for (const SplitCase& c : cases) {
    const DatabaseTarget target = SplitDatabase(c.database);
    EXPECT_EQ(target.has_server, c.has_server) << c.database;
    // Rows without a server leave their other columns unchecked; only has_server is compared for
    // them.
    if (!c.has_server) continue;
    EXPECT_EQ(target.server, c.server) << c.database;
    EXPECT_EQ(target.protocol, c.protocol) << c.database;
    EXPECT_EQ(target.path, c.path) << c.database;
  }
}

TEST(ConnectionStringTest, ConnectionKeepsServerAndDatabaseTogether) {
  TFBConnection connection;
  connection.SetServer("SERVER1/3050");
  // The surrounding blanks are trimmed, and the server part of the database text replaces the
  // Server set before it.
  connection.SetDatabase("  OTHER:D:\\Data\\app.fdb  ");
  EXPECT_EQ(connection.Database(), "OTHER:D:\\Data\\app.fdb");
  EXPECT_EQ(connection.Server(), "OTHER");
  // Changing the server rewrites the stored database text with the new server in front of the same
  // path.
  connection.SetServer("NEW/3051");
  EXPECT_EQ(connection.Database(), "NEW/3051:D:\\Data\\app.fdb");
  // Switching to SPX recomposes the same text with "@" in place of the colon.
  connection.SetProtocol(TFBProtocol::SPX);
  EXPECT_EQ(connection.Database(), "NEW/3051@D:\\Data\\app.fdb");
  EXPECT_EQ(connection.ConnectionText(), "NEW/3051@D:\\Data\\app.fdb");
}

TEST(ConnectionStringTest, BlankDatabaseIsMissingBeforeAnyLibraryLoads) {
  TFBConnection connection;
  connection.SetDatabase("   ");
  // A library path that cannot exist: if it were tried before the database check, the error would
  // be a load failure instead of the missing-database one.
  connection.SetClientLibrary("/nonexistent/libnothing.so");
  try {
    connection.OpenConnection();
    FAIL() << "opened without a database";
  } catch (const EDatabaseError& e) {
    EXPECT_STREQ(e.TypeName(), "EDatabaseError");
    EXPECT_EQ(e.Message(), "Database name missing");
  }
  // The process-wide list must not name the nonexistent library either.
  for (const std::string& name : LoadedClientLibraryNames()) {
    EXPECT_NE(name, "/nonexistent/libnothing.so");
  }
  EXPECT_FALSE(connection.Connected());
}

}  // namespace
}  // namespace orv
