// The form's discovery against the local Firebird server with the sample database
// (tools/firebird-up.sh): the connection line, the user list and its preselection, and
// what the form holds when the database cannot be found or the users cannot be listed.
#include <gtest/gtest.h>

#include "fbaccess/fb_connection.h"
#include "fbaccess/fb_test_server.h"
#include "platform/env.h"
#include "platform/test_env.h"
#include "setup/form_model.h"

namespace orv {
namespace {

class FormModelDiscoveryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    env_.executable_path = program_ / "ORV_RezoravOvudedUzide";
    env_.env_vars["HOME"] = home_.path();
    env_.env_vars["PKEXEC_UID"] = "";
    env_.env_vars["SUDO_UID"] = "";
  }

  void WriteConf(const std::string& contents) const {
    home_.Write(".config/Quintara, Inc./Valdane Version 3.conf", contents);
  }
  // A created form that has been shown.
  std::unique_ptr<SetupFormModel> ShownForm(bool* found) const {
    auto form = std::make_unique<SetupFormModel>();
    form->FormCreate();
    *found = form->FormShow();
    return form;
  }

  TestEnv env_;
  TempFolder program_, home_;
};

TEST_F(FormModelDiscoveryTest, TheStoredUserIsPreselectedLetterCaseAsideElseTheFirst) {
  WriteConf("[Data Connection]\nAlias=ORVAPP\nHost=127.0.0.1\nPort=3050\n");
  const struct {
    const char* stored;
    int selected;
    const char* manager;
  } cases[] = {{"jsmith", 1, "JSMITH"}, {"GONE", 0, "ADMIN"}, {"", 0, "ADMIN"}};
  for (const auto& c : cases) {
    program_.Write("ORV_ConsoleBackup.ini",
                   std::string("[Console Backup]\r\nBackup Manager=") + c.stored + "\r\n");
    bool found = false;
    auto form = ShownForm(&found);
    ASSERT_TRUE(found) << form->DiscoveryError;
    EXPECT_FALSE(form->Terminated);
    EXPECT_EQ(form->ConnectionLine(), "Backing up: 127.0.0.1  (alias: ORVAPP)");
    EXPECT_EQ(form->Discovered.database_path, kSampleDatabaseFile);
    // 'Y' (RWALKER, KDAVIS) and NULL (MBROWN) are left out; the server's order is kept.
    EXPECT_EQ(form->Users(), (std::vector<std::string>{"ADMIN", "JSMITH", "TLEE"}));
    EXPECT_EQ(form->SelectedUser(), c.selected) << c.stored;
    EXPECT_EQ(form->Manager(), c.manager) << c.stored;
    form->ChooseUser(2);
    EXPECT_EQ(form->Manager(), "TLEE");
  }
}

TEST_F(FormModelDiscoveryTest, NoHostEndsTheFormWithTheSetupMessage) {
  bool found = true;
  auto form = ShownForm(&found);
  EXPECT_FALSE(found);
  EXPECT_TRUE(form->Terminated);
  EXPECT_EQ(form->DiscoveryError,
            "*** ORV has not been setup properly on this computer or there is missing Host "
            "information in " +
                home_ / ".config/Quintara, Inc./Valdane Version 3.conf" +
                ".\rHost is read from the group [Data Connection] of that file.");
  EXPECT_EQ(form->ConnectionLine(), "Connection info loading...");
  EXPECT_TRUE(form->Users().empty());
  EXPECT_FALSE(form->FBConnection1->Connected());
}

TEST_F(FormModelDiscoveryTest, AFailingUserListIsRaisedAndTheConnectionLineStays) {
  DisposableDatabase database("empty-dialect1");
  WriteConf("[Data Connection]\nAlias=" + database.path() + "\nHost=127.0.0.1\nPort=3050\n");
  SetupFormModel form;
  form.FormCreate();
  EXPECT_THROW(form.FormShow(), Error);
  EXPECT_FALSE(form.Terminated);
  EXPECT_EQ(form.ConnectionLine(), "Backing up: 127.0.0.1  (alias: " + database.path() + ")");
  EXPECT_TRUE(form.Users().empty());
  EXPECT_EQ(form.SelectedUser(), -1);
  EXPECT_EQ(form.Manager(), "");
}

}  // namespace
}  // namespace orv
