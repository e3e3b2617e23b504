// SendBuckslip against the local server set up by tools/firebird-up.sh: the notice row
// as the run stores it, in a disposable database of each test's own.
#include "console/notice.h"

#include <gtest/gtest.h>

#include <memory>

#include "fbaccess/fb_connection.h"
#include "fbaccess/fb_query.h"
#include "fbaccess/fb_test_server.h"
#include "platform/test_env.h"

namespace orv {
namespace {

class NoticeTest : public ::testing::Test {
 protected:
  NoticeTest() { env_.SetLocalTime(2026, 12, 12, 2, 30, 7, 250); }

  // The run's connection (as the application's account) and notice query, as the driver
  // makes them, for a successful run that notifies ADMIN.
  void Connect() {
    state_.Connection = std::make_shared<TFBConnection>();
    state_.Connection->SetDatabase(db_.path());
    state_.Connection->SetServer(kTestServer);
    state_.Connection->SetLoginPrompt(false);
    state_.Connection->SetUsername(kAppUser);
    state_.Connection->SetPassword(kAppPassword);
    state_.Connection->OpenConnection();
    state_.NoticeQuery = std::make_shared<TFBQuery>();
    state_.Plan.notify_user = "ADMIN";
  }

  TestEnv env_;
  DisposableDatabase db_;
  RunState state_;
};

TEST_F(NoticeTest, NoticeRowWithReturningGeneratorKey) {
  const int64_t before = GeneratorValue(db_.path());
  ASSERT_GE(before, 0);
  Connect();
  const std::string remarks = "Backup of ORVAPP\r\nfinished.\r\n" + std::string(40000, 'r');
  state_.CompletionMessage = remarks;
  EXPECT_EQ(SendBuckslip(state_), "");
  EXPECT_EQ(env_.console, "Buckslip Sent.\r\n");

  const TFBQuery& query = *state_.NoticeQuery;
  EXPECT_EQ(query.LastGeneratorQuery(), "");
  EXPECT_EQ(query.LastInsertText(),
            "INSERT INTO BUCKSLIPS\r"
            "  (PK_ID, TOCOL, FROMCOL, SUBJECT, URGENT, MSGREAD, MSGDATE, REMARKS)\r"
            "VALUES\r"
            "  (NEXT VALUE FOR GEN_BUCKSLIPS_ID, ?, ?, ?, ?, ?, ?, ?)\r"
            "RETURNING \r"
            "  PK_ID");
  // Commit retaining: the transaction is still active, and closing the connection
  // (which rolls it back) loses nothing.
  EXPECT_TRUE(state_.Connection->DefaultTransaction().Active());
  state_.Connection->CloseConnection();
  EXPECT_EQ(GeneratorValue(db_.path()), before + 1);

  TFBConnection reader;
  reader.SetDatabase(db_.path());
  reader.SetServer(kTestServer);
  reader.SetLoginPrompt(false);
  reader.SetUsername(kAppUser);
  reader.SetPassword(kAppPassword);
  reader.OpenConnection();
  TFBQuery check;
  check.SetConnection(&reader);
  check.SetSQL("select * from BuckSlips where PK_ID = " + std::to_string(before + 1));
  check.ExecuteSelect();
  ASSERT_FALSE(check.Eof());
  EXPECT_EQ(check.FieldByName("TOCOL").AsString(), "ADMIN");
  EXPECT_EQ(check.FieldByName("FROMCOL").AsString(), "Scheduled ORV Backup");
  EXPECT_EQ(check.FieldByName("SUBJECT").AsString(), "Scheduled Backup SUCCESS.");
  EXPECT_EQ(check.FieldByName("URGENT").AsString(), "Y");
  EXPECT_EQ(check.FieldByName("MSGREAD").AsString(), "N");
  EXPECT_EQ(check.FieldByName("MSGDATE").AsString(), "2026-12-12 02:30:07.250");
  EXPECT_EQ(check.FieldByName("REMARKS").AsString(), remarks);
  // An independent reader sees the same timestamp.
  EXPECT_EQ(IsqlColumn(db_.path(),
                       "select MSGDATE from BuckSlips where PK_ID = " + std::to_string(before + 1)),
            (std::vector<std::string>{"2026-12-12", "02:30:07.2500"}));
}

TEST_F(NoticeTest, SeparateGeneratorFormForOlderServers) {
  const int64_t before = GeneratorValue(db_.path());
  Connect();
  state_.Connection->OverrideServerMajorVersionForTesting(1);
  state_.CompletionMessage = "old server";
  EXPECT_EQ(SendBuckslip(state_), "");

  const TFBQuery& query = *state_.NoticeQuery;
  EXPECT_EQ(query.LastGeneratorQuery(), "SELECT GEN_ID(GEN_BUCKSLIPS_ID, 1) FROM RDB$DATABASE");
  EXPECT_EQ(query.LastInsertText(),
            "INSERT INTO BUCKSLIPS\r\n"
            "  (PK_ID, TOCOL, FROMCOL, SUBJECT, URGENT, MSGREAD, MSGDATE, REMARKS)\r\n"
            "VALUES\r\n"
            "  (?, ?, ?, ?, ?, ?, ?, ?)");
  // The row holds the key the generator gave.
  EXPECT_EQ(
      IsqlColumn(db_.path(), "select cast(REMARKS as varchar(40)) from BuckSlips where PK_ID = " +
                                 std::to_string(before + 1)),
      (std::vector<std::string>{"old", "server"}));
}

}  // namespace
}  // namespace orv
