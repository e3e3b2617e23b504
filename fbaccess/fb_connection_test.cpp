// TFBConnection against the local server set up by tools/firebird-up.sh.
#include "fbaccess/fb_connection.h"

#include <gtest/gtest.h>

#include "fbaccess/fb_error.h"
#include "fbaccess/fb_query.h"
#include "fbaccess/fb_test_server.h"

namespace orv {
namespace {

// A connection with the settings both programs give theirs, on the sample database.
std::unique_ptr<TFBConnection> AppConnection(const std::string& database = kSampleAlias) {
  // The settings are applied in this order: the database first, then the server. An alias has no
  // server part, so server_ stays separate and is combined by ConnectionText.
  auto connection = std::make_unique<TFBConnection>();
  connection->SetDatabase(database);
  connection->SetClientLibrary("");
  connection->SetServer(kTestServer);
  connection->SetLoginPrompt(false);
  connection->SetUsername(kAppUser);
  connection->SetPassword(kAppPassword);
  return connection;
}

TEST(FbConnectionTest, ConnectsAndReadsDialectAndCharacterSet) {
  auto connection = AppConnection();
  // With no server part in the alias, the text is the server with its port, a colon and the alias.
  EXPECT_EQ(connection->ConnectionText(), "127.0.0.1/3050:ORVAPP");
  connection->OpenConnection();
  ASSERT_TRUE(connection->Connected());
  // The requested dialect is the default of 3, so both values are 3 on a dialect-3 database.
  EXPECT_EQ(connection->DatabaseDialect(), 3);
  EXPECT_EQ(connection->EffectiveDialect(), 3);
  // The sample database is WIN1252 (id 53), one byte per character; no character set
  // was asked for, so the connection's id stays 0.
  EXPECT_EQ(connection->CharsetFacts().database_charset_id, 53);
  EXPECT_EQ(connection->CharsetFacts().database_bytes_per_char, 1);
  EXPECT_EQ(connection->CharsetFacts().bytes_per_char, 1);
  EXPECT_EQ(connection->CharsetFacts().connection_charset_id, 0);
  // The test server is expected to report major version 3, read through the attachment because no
  // override is set.
  EXPECT_EQ(connection->ServerMajorVersion(), 3);
  // Opening an open connection does nothing.
  connection->OpenConnection();
  EXPECT_TRUE(connection->Connected());
  connection->CloseConnection();
  EXPECT_FALSE(connection->Connected());
  // After detaching, the database handle is reset to 0.
  EXPECT_EQ(*connection->DatabaseHandle(), 0u);
}

TEST(FbConnectionTest, CharacterSetAskedFor) {
  auto connection = AppConnection();
  connection->SetCharset("utf8");
  connection->OpenConnection();
  // Requesting "utf8" makes the query match UPPER('utf8'). The connection gets that set's id and
  // four bytes per character, while the database's id stays the same.
  EXPECT_EQ(connection->CharsetFacts().connection_charset_id, 4);
  EXPECT_EQ(connection->CharsetFacts().bytes_per_char, 4);
  EXPECT_EQ(connection->CharsetFacts().database_charset_id, 53);
}

TEST(FbConnectionTest, DialectIsTheSmallerOfAskedAndDatabase) {
  // A freshly created dialect-1 database, reached below as SYSDBA.
  DisposableDatabase dialect1("empty-dialect1");
  auto connection = AppConnection(dialect1.path());
  connection->SetUsername("SYSDBA");
  connection->SetPassword(kSysdbaPassword);
  connection->OpenConnection();
  EXPECT_EQ(connection->DatabaseDialect(), 1);
  EXPECT_EQ(connection->EffectiveDialect(), 1);
  connection->CloseConnection();

  auto sample = AppConnection();
  // Asking for dialect 1 on a dialect-3 database gives an effective dialect of min(1, 3) = 1.
  sample->SetSQLDialect(1);
  sample->OpenConnection();
  EXPECT_EQ(sample->DatabaseDialect(), 3);
  EXPECT_EQ(sample->EffectiveDialect(), 1);
  // Changing a parameter while open closes the connection.
  sample->SetSQLDialect(3);
  EXPECT_FALSE(sample->Connected());
  // Reopening applies the new requested dialect, so the effective dialect becomes min(3, 3) = 3.
  sample->OpenConnection();
  EXPECT_EQ(sample->EffectiveDialect(), 3);
}

// An isc_code of 0 skips the number check, for failures whose error number is not fixed.
void ExpectServerError(TFBConnection& connection, int32_t isc_code) {
  try {
    connection.OpenConnection();
    FAIL() << "connected to " << connection.ConnectionText();
  } catch (const EFBError& e) {
    EXPECT_STREQ(e.TypeName(), "EFBError");
    ASSERT_FALSE(e.Message().empty());
    // Every status text is preceded by a carriage return, and no line feed may appear.
    EXPECT_EQ(e.Message()[0], '\r');
    EXPECT_EQ(e.Message().find('\n'), std::string::npos) << e.Message();
    if (isc_code != 0) {
      EXPECT_EQ(e.IscCode(), isc_code) << e.Message();
    }
  }
  // A failed attach leaves the object closed with a zero handle, ready to be opened again.
  EXPECT_FALSE(connection.Connected());
  EXPECT_EQ(*connection.DatabaseHandle(), 0u);
}

TEST(FbConnectionTest, WrongPasswordThenRightOnTheSameObject) {
  auto connection = AppConnection();
  connection->SetPassword("wrong");
  ExpectServerError(*connection, 335544472);  // isc_login
  // A new password marks the DPB for rebuilding, so the retry on the same object carries the right
  // login.
  connection->SetPassword(kAppPassword);
  connection->OpenConnection();
  EXPECT_TRUE(connection->Connected());
}

TEST(FbConnectionTest, WrongPortAndMissingDatabase) {
  auto wrong_port = AppConnection();
  // A port other than the test server's, so the attach fails at the network level.
  wrong_port->SetServer("127.0.0.1/3059");
  ExpectServerError(*wrong_port, 0);

  auto missing = AppConnection("/var/lib/firebird/3.0/data/no-such-database.fdb");
  missing->SetUsername("SYSDBA");
  missing->SetPassword(kSysdbaPassword);
  // The server is reached but the file is absent; this is still reported as an EFBError.
  ExpectServerError(*missing, 0);
}

TEST(FbConnectionTest, MissingClientLibrary) {
  auto connection = AppConnection();
  connection->SetClientLibrary("/nonexistent/libfbclient.so.2");
  try {
    connection->OpenConnection();
    FAIL() << "connected without a client library";
  } catch (const EFBError&) {
    // EFBError derives from Error and is caught first, to show that a load failure is not reported
    // as a server error.
    FAIL() << "a load failure is a plain error";
  } catch (const Error& e) {
    // A plain Error reports the type name "Exception".
    EXPECT_STREQ(e.TypeName(), "Exception");
    EXPECT_EQ(e.Message(), "Cannot load client DLL: /nonexistent/libfbclient.so.2");
  }
  EXPECT_FALSE(connection->Connected());
}

TEST(FbConnectionTest, ClientLibraryByPathIsSharedWithTheDefault) {
  auto by_path = AppConnection();
  // The path is padded with spaces. Below, an upper-cased path is expected to yield the same
  // library object.
  by_path->SetClientLibrary(" /usr/lib/x86_64-linux-gnu/libfbclient.so.2 ");
  by_path->OpenConnection();
  auto by_default = AppConnection();
  by_default->OpenConnection();
  // An empty name takes the first library loaded in the process, whatever its name.
  EXPECT_EQ(&by_default->Library(), &AcquireClientLibrary(""));
  EXPECT_EQ(&by_path->Library(),
            &AcquireClientLibrary("/USR/LIB/x86_64-linux-gnu/libfbclient.so.2"));
}

TEST(FbConnectionTest, DefaultConnectionIsTheEarliestThatExists) {
  auto first = std::make_unique<TFBConnection>();
  auto second = std::make_unique<TFBConnection>();
  EXPECT_EQ(TFBConnection::DefaultConnection(), first.get());
  // Destroying the first connection removes it from the list, so the second becomes the default.
  first.reset();
  EXPECT_EQ(TFBConnection::DefaultConnection(), second.get());
  second.reset();
  EXPECT_EQ(TFBConnection::DefaultConnection(), nullptr);
}

TEST(FbConnectionTest, CloseRollsBackTheDefaultTransactionAndClosesQueries) {
  auto connection = AppConnection();
  TFBQuery query;
  query.SetConnection(connection.get());
  query.SetSQL("Select PK_Producers from Producers");
  // ExecuteSelect opens a closed connection and holds the default transaction while the query is
  // active.
  query.ExecuteSelect();  // opens the connection on demand
  EXPECT_TRUE(connection->Connected());
  EXPECT_TRUE(connection->DefaultTransaction().Active());
  query.Close();
  // Reading never commits: the transaction stays active after the query closes.
  EXPECT_TRUE(connection->DefaultTransaction().Active());
  query.ExecuteSelect();
  // Closing the connection closes the query through its registration and ends the transaction,
  // even though the query was active.
  connection->CloseConnection();
  EXPECT_FALSE(query.Active());
  EXPECT_FALSE(connection->DefaultTransaction().Active());
  // The query and the connection can be used again.
  query.ExecuteSelect();
  EXPECT_FALSE(query.Eof());
}

}  // namespace
}  // namespace orv
