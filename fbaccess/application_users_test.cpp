// The application's users as both programs list them, against the local server set up
// by tools/firebird-up.sh, on disposable databases.
#include "fbaccess/application_users.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "fbaccess/fb_connection.h"
#include "fbaccess/fb_query.h"
#include "fbaccess/fb_test_server.h"

namespace orv {
namespace {

std::vector<std::string> UsersOf(const std::string& database) {
  TFBConnection connection;
  connection.SetDatabase(database);
  connection.SetServer(kTestServer);
  connection.SetLoginPrompt(false);
  connection.SetUsername(kAppUser);
  connection.SetPassword(kAppPassword);
  connection.OpenConnection();
  TFBQuery query;
  query.SetConnection(&connection);
  std::vector<std::string> users;
  ListApplicationUsers(query, [&users](const std::string& name) { users.push_back(name); });
  EXPECT_FALSE(query.Active());
  std::sort(users.begin(), users.end());
  return users;
}

// Remote workers ('Y') are not listed, nor users whose flag is NULL.
TEST(ApplicationUsersTest, ListsTheUsersWhoDoNotWorkRemotely) {
  DisposableDatabase db;
  EXPECT_EQ(UsersOf(db.path()), (std::vector<std::string>{"ADMIN", "JSMITH", "TLEE"}));
  ASSERT_EQ(RunIsql(db.path(),
                    "UPDATE PRODUCERS SET REMOTE_WORKER = 'Y' WHERE PK_PRODUCERS = "
                    "'TLEE';\nUPDATE PRODUCERS SET REMOTE_WORKER = 'N' WHERE "
                    "PK_PRODUCERS = 'MBROWN';\nCOMMIT;")
                .exit_code,
            0);
  EXPECT_EQ(UsersOf(db.path()), (std::vector<std::string>{"ADMIN", "JSMITH", "MBROWN"}));
}

}  // namespace
}  // namespace orv
