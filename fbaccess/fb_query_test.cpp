// TFBQuery against the local server set up by tools/firebird-up.sh. Rows are inserted
// into disposable databases only; the sample database is only read.
#include "fbaccess/fb_query.h"

#include <gtest/gtest.h>

#include "fbaccess/fb_connection.h"
#include "fbaccess/fb_error.h"
#include "fbaccess/fb_test_server.h"

namespace orv {
namespace {

// Opens and returns a connection to the test server with the login prompt off, so no dialog can
// wait for input. User and password default to the application's.
std::unique_ptr<TFBConnection> Connect(const std::string& database,
                                       const std::string& user = kAppUser,
                                       const std::string& password = kAppPassword) {
  auto connection = std::make_unique<TFBConnection>();
  connection->SetDatabase(database);
  connection->SetServer(kTestServer);
  connection->SetLoginPrompt(false);
  connection->SetUsername(user);
  connection->SetPassword(password);
  connection->OpenConnection();
  return connection;
}

// Every field is fixed, including a nonzero millisecond, so the stored MSGDATE can be compared as
// exact text with its fraction.
LocalTime FixedTime() {
  LocalTime t;
  t.year = 2026;
  t.month = 12;
  t.day = 12;
  t.hour = 2;
  t.minute = 30;
  t.second = 7;
  t.millisecond = 250;
  return t;
}

// Stores a row of three columns with its key from the generator, the rows held ordered
// by the key (the completion notice itself is tested with the console's SendBuckslip).
void StoreRow(TFBQuery& query, TFBConnection& connection, const std::string& remarks) {
  query.SetConnection(&connection);
  query.SetKeyGenerator("GEN_BUCKSLIPS_ID");
  query.SetIndexFieldNames("PK_ID");
  // PK_ID receives the generator's value. In the default gmPost mode, a newer server writes it as
  // NEXT VALUE FOR inside the INSERT.
  query.SetKeyFields("PK_ID");
  query.SetSQL("Select * from BuckSlips");
  query.ExecuteSelect();
  // Needs the open query: the new row's columns are those of the result just described.
  query.AppendRow();
  query.FieldByName("ToCol").SetAsString("TLEE");
  query.FieldByName("MsgDate").SetAsDateTime(FixedTime());
  query.FieldByName("Remarks").SetAsString(remarks);
  query.StoreRow();
}

TEST(FbQueryTest, UsersInServerOrderAndColumnsByAnyCase) {
  // The queries below set no connection and run on the default one, which this connection must be.
  auto connection = Connect(kSampleAlias);
  TFBQuery query;
  query.SetName("qGetUsers");
  query.SetSQL("Select PK_Producers from Producers where Remote_Worker <> 'Y'");
  query.ExecuteSelect();  // on the default connection
  query.First();
  std::vector<std::string> users;
  while (!query.Eof()) {
    users.push_back(query.FieldByName("PK_Producers").AsString());
    query.Next();
  }
  query.Close();
  // Same rows in the same order as isql reads them; NULL and 'Y' workers are not listed.
  EXPECT_EQ(users, IsqlColumn(kSampleAlias,
                              "Select PK_Producers from Producers where Remote_Worker <> 'Y'"));
  EXPECT_FALSE(users.empty());
  // Rows whose Remote_Worker is 'Y' must not appear; std::count must give 0 for each listed key.
  for (const char* excluded : {"RWALKER", "KDAVIS", "MBROWN"}) {
    EXPECT_EQ(std::count(users.begin(), users.end(), std::string(excluded)), 0) << excluded;
  }

  query.SetSQL("Select MON$DATABASE_NAME FROM MON$DATABASE");
  query.ExecuteSelect();
  query.First();
  // Found by its lower-case name; the monitoring table reports the database file the server
  // opened.
  EXPECT_EQ(query.FieldByName("mon$database_name").AsString(), kSampleDatabaseFile);
  try {
    query.FieldByName("Nope");
    FAIL() << "found a column that is not there";
  } catch (const EDatabaseError& e) {
    // The query's name and ": " prefix the message.
    EXPECT_EQ(e.Message(), "qGetUsers: Field 'Nope' not found");
  }
}

TEST(FbQueryTest, EmptyResultNullsAndFixedText) {
  auto connection = Connect(kSampleAlias);
  TFBQuery query;
  query.SetConnection(connection.get());
  query.SetSQL("Select PK_Producers from Producers where 1 = 0");
  query.ExecuteSelect();
  // An empty result is Eof straight after ExecuteSelect, without First.
  EXPECT_TRUE(query.Eof());
  query.Close();

  // CHAR(1) NULL reads as empty; a CHAR cast keeps no trailing blanks.
  query.SetSQL(
      "select Remote_Worker, cast(PK_Producers as char(20)) as Fixed from Producers "
      "where PK_Producers = 'MBROWN'");
  query.ExecuteSelect();
  ASSERT_FALSE(query.Eof());
  EXPECT_TRUE(query.FieldByName("REMOTE_WORKER").IsNull());
  // NULL reads as empty text, so AsString alone cannot tell NULL from an empty value.
  EXPECT_EQ(query.FieldByName("Remote_Worker").AsString(), "");
  // The server pads the CHAR(20) cast; AsString strips the trailing blanks.
  EXPECT_EQ(query.FieldByName("FIXED").AsString(), "MBROWN");
}

TEST(FbQueryTest, RowsComeInBlocksAsFarAsTheCallerMoves) {
  DisposableDatabase db;
  RunIsql(db.path(),
          "SET TERM ^ ;\nEXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 60) DO BEGIN "
          "INSERT INTO BUCKSLIPS (PK_ID, TOCOL) VALUES (NEXT VALUE FOR GEN_BUCKSLIPS_ID, 'X'); "
          "I = I + 1; END END^\nSET TERM ; ^\nCOMMIT;");
  auto connection = Connect(db.path());
  TFBQuery query;
  query.SetConnection(connection.get());
  query.SetSQL("select PK_ID from BuckSlips order by PK_ID desc");
  query.ExecuteSelect();
  // ExecuteSelect fetches only the first block of 25.
  EXPECT_EQ(query.RowsHeld(), 25u);
  std::vector<int> keys;
  for (query.First(); !query.Eof(); query.Next()) {
    keys.push_back(std::stoi(query.FieldByName("pk_id").AsString()));
  }
  // The database starts with two rows, as the count of 2 in
  // MissingGeneratorLeavesTheRowOnTheClient shows, so 60 + 2 = 62 are held once the loop passes
  // the last row.
  EXPECT_EQ(query.RowsHeld(), 62u);
  ASSERT_EQ(keys.size(), 62u);
  EXPECT_EQ(keys.front(), 62);
  EXPECT_EQ(keys.back(), 1);
}

TEST(FbQueryTest, StoredRowWithReturningGeneratorKey) {
  DisposableDatabase db;
  const int64_t before = GeneratorValue(db.path());
  ASSERT_GE(before, 0);
  auto connection = Connect(db.path());
  // 40000 bytes exceed the 32767-byte limit on bound text, so REMARKS must go through the blob
  // path. The CR LF pairs check that line ends survive.
  const std::string remarks = "Backup of ORVAPP\r\nfinished.\r\n" + std::string(40000, 'r');
  TFBQuery query;
  StoreRow(query, *connection, remarks);

  // A newer server runs no separate generator query; the key comes back through RETURNING.
  EXPECT_EQ(query.LastGeneratorQuery(), "");
  EXPECT_EQ(query.LastInsertText(),
            "INSERT INTO BUCKSLIPS\r"
            "  (PK_ID, TOCOL, MSGDATE, REMARKS)\r"
            "VALUES\r"
            "  (NEXT VALUE FOR GEN_BUCKSLIPS_ID, ?, ?, ?)\r"
            "RETURNING \r"
            "  PK_ID");
  // The stored row holds its new key and stays among the held rows.
  EXPECT_FALSE(query.Inserting());
  // The generator's previous value plus the default step of 1.
  EXPECT_EQ(query.FieldByName("PK_ID").AsString(), std::to_string(before + 1));
  // The two existing rows plus the stored one.
  EXPECT_EQ(query.RowsHeld(), 3u);
  // Commit retaining: the transaction is still active, and closing the connection
  // (which rolls it back) loses nothing.
  EXPECT_TRUE(connection->DefaultTransaction().Active());
  query.Close();
  connection->CloseConnection();
  // Read after the connection closed, the generator shows that the stored increment persisted.
  EXPECT_EQ(GeneratorValue(db.path()), before + 1);

  // check sets no connection, so it runs on the default connection, which must be this reader.
  auto reader = Connect(db.path());
  TFBQuery check;
  check.SetSQL("select * from BuckSlips where PK_ID = " + std::to_string(before + 1));
  check.ExecuteSelect();
  ASSERT_FALSE(check.Eof());
  EXPECT_EQ(check.FieldByName("TOCOL").AsString(), "TLEE");
  EXPECT_EQ(check.FieldByName("MSGDATE").AsString(), "2026-12-12 02:30:07.250");
  EXPECT_EQ(check.FieldByName("REMARKS").AsString(), remarks);
  // An independent reader sees the same timestamp.
  EXPECT_EQ(IsqlColumn(db.path(),
                       "select MSGDATE from BuckSlips where PK_ID = " + std::to_string(before + 1)),
            (std::vector<std::string>{"2026-12-12", "02:30:07.2500"}));
}

TEST(FbQueryTest, SeparateGeneratorFormForOlderServers) {
  DisposableDatabase db;
  const int64_t before = GeneratorValue(db.path());
  auto connection = Connect(db.path());
  // Forces the older-server path: a separate GEN_ID query, then an INSERT with plain parameters.
  connection->OverrideServerMajorVersionForTesting(1);
  TFBQuery query;
  StoreRow(query, *connection, "old server");
  // The step inside GEN_ID is the query's generator step, 1 by default.
  EXPECT_EQ(query.LastGeneratorQuery(), "SELECT GEN_ID(GEN_BUCKSLIPS_ID, 1) FROM RDB$DATABASE");
  EXPECT_EQ(query.LastInsertText(),
            "INSERT INTO BUCKSLIPS\r\n"
            "  (PK_ID, TOCOL, MSGDATE, REMARKS)\r\n"
            "VALUES\r\n"
            "  (?, ?, ?, ?)");
  EXPECT_EQ(query.FieldByName("PK_ID").AsString(), std::to_string(before + 1));
  // The cast lets isql print the text, which the helper returns word by word, as with the
  // timestamp above.
  EXPECT_EQ(
      IsqlColumn(db.path(), "select cast(REMARKS as varchar(40)) from BuckSlips where PK_ID = " +
                                std::to_string(before + 1)),
      (std::vector<std::string>{"old", "server"}));
}

TEST(FbQueryTest, KeyTakenWhenTheRowIsBegun) {
  DisposableDatabase db;
  const int64_t before = GeneratorValue(db.path());
  auto connection = Connect(db.path());
  TFBQuery query;
  query.SetConnection(connection.get());
  query.SetKeyGenerator("GEN_BUCKSLIPS_ID");
  query.SetKeyFields("PK_ID");
  query.SetGeneratorMode(GeneratorMode::gmInsert);
  query.SetSQL("Select * from BuckSlips");
  query.ExecuteSelect();
  query.AppendRow();
  // In gmInsert mode AppendRow has already run the generator, so the key is readable before
  // StoreRow and is bound as an ordinary parameter.
  EXPECT_EQ(query.FieldByName("PK_ID").AsString(), std::to_string(before + 1));
  query.FieldByName("ToCol").SetAsString("TLEE");
  query.StoreRow();
  EXPECT_EQ(query.LastInsertText(),
            "INSERT INTO BUCKSLIPS\r\n  (PK_ID, TOCOL)\r\nVALUES\r\n  (?, ?)");
  EXPECT_EQ(IsqlColumn(db.path(),
                       "select TOCOL from BuckSlips where PK_ID = " + std::to_string(before + 1)),
            std::vector<std::string>{"TLEE"});
}

TEST(FbQueryTest, NullColumnsAreNotListedAndLongTextIsCut) {
  DisposableDatabase db;
  auto connection = Connect(db.path());
  TFBQuery query;
  query.SetConnection(connection.get());
  // The blanks around the name and the lower-case key field are normalised: the INSERT text shows
  // GEN_BUCKSLIPS_ID and PK_ID.
  query.SetKeyGenerator(" GEN_BUCKSLIPS_ID ");
  query.SetKeyFields("pk_id");
  query.SetSQL("Select * from BuckSlips");
  query.ExecuteSelect();
  query.AppendRow();
  // Cut to the declared 60 characters before binding, as the stored value shows.
  query.FieldByName("Subject").SetAsString(std::string(100, 's'));  // SUBJECT is VARCHAR(60)
  query.StoreRow();
  EXPECT_EQ(query.LastInsertText(),
            "INSERT INTO BUCKSLIPS\r  (PK_ID, SUBJECT)\rVALUES\r"
            "  (NEXT VALUE FOR GEN_BUCKSLIPS_ID, ?)\rRETURNING \r  PK_ID");
  const std::string key = query.FieldByName("PK_ID").AsString();
  EXPECT_EQ(IsqlColumn(db.path(), "select SUBJECT from BuckSlips where PK_ID = " + key),
            std::vector<std::string>{std::string(60, 's')});
}

TEST(FbQueryTest, RequiredColumnStopsBeforeTheServer) {
  DisposableDatabase db;
  auto connection = Connect(db.path(), "SYSDBA", kSysdbaPassword);
  TFBQuery query;
  query.SetConnection(connection.get());
  query.SetSQL("select * from Producers");
  query.ExecuteSelect();
  query.AppendRow();
  query.FieldByName("FULL_NAME").SetAsString("Nobody");
  try {
    query.StoreRow();
    FAIL() << "stored a row without its key";
  } catch (const EDatabaseError& e) {
    // PK_PRODUCERS is required and was never set, so StoreRow refuses before any statement reaches
    // the server.
    EXPECT_EQ(e.Message(), "Field 'PK_PRODUCERS' must have a value");
  }
  // The row stays begun on the client, and the table still has its six rows.
  EXPECT_TRUE(query.Inserting());
  EXPECT_EQ(IsqlColumn(db.path(), "select count(*) from Producers"), std::vector<std::string>{"6"});
}

TEST(FbQueryTest, ServerRefusalsAreFBErrors) {
  DisposableDatabase db("no-buckslips");
  auto connection = Connect(db.path());
  TFBQuery query;
  query.SetConnection(connection.get());
  query.SetSQL("Select * from BuckSlips");
  try {
    query.ExecuteSelect();
    FAIL() << "selected from a missing table";
  } catch (const EFBError& e) {
    ASSERT_FALSE(e.Message().empty());
    // The server's message text starts with a carriage return and names the missing table.
    EXPECT_EQ(e.Message()[0], '\r');
    EXPECT_NE(e.Message().find("BUCKSLIPS"), std::string::npos) << e.Message();
    EXPECT_EQ(e.SqlCode(), -204);
  }
  // A refused ExecuteSelect leaves the query closed, so it can be given new SQL and run again.
  EXPECT_FALSE(query.Active());
  // The connection is still usable after the refusal.
  query.SetSQL("select count(*) from Producers");
  query.ExecuteSelect();
  EXPECT_FALSE(query.Eof());
}

TEST(FbQueryTest, MissingGeneratorLeavesTheRowOnTheClient) {
  DisposableDatabase db;
  auto connection = Connect(db.path());
  TFBQuery query;
  query.SetConnection(connection.get());
  query.SetKeyGenerator("GEN_NOPE");
  query.SetKeyFields("PK_ID");
  query.SetSQL("Select * from BuckSlips");
  query.ExecuteSelect();
  query.AppendRow();
  query.FieldByName("ToCol").SetAsString("ADMIN");
  // The server refuses the missing generator, so StoreRow throws EFBError.
  EXPECT_THROW(query.StoreRow(), EFBError);
  EXPECT_TRUE(query.Inserting());
  // Still the two original rows: nothing was stored.
  EXPECT_EQ(IsqlColumn(db.path(), "select count(*) from BuckSlips"), std::vector<std::string>{"2"});
}

TEST(FbQueryTest, NoConnectionAtAll) {
  // No earlier test may leave a default connection behind, or the query would run on it.
  ASSERT_EQ(TFBConnection::DefaultConnection(), nullptr);
  TFBQuery query;
  query.SetSQL("select 1 from RDB$DATABASE");
  try {
    query.ExecuteSelect();
    FAIL() << "ran without a connection";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "Connection is not defined");
  }
}

}  // namespace
}  // namespace orv
