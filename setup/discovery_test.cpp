#include "setup/discovery.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/env.h"
#include "platform/test_env.h"

namespace orv {
namespace {

TEST(DataConnectionTest, ReadsBothSpellingsOfTheGroupThePlainOneFirst) {
  TestEnv env;
  TempFolder dir;
  std::string file = dir.Write("app.conf",
                               "[Data%20Connection]\nHost=escaped-host\nPort=3051\n"
                               "[Data Connection]\r\nHost= \"plain-host\" \r\nAlias=ORVAPP\r\n");
  DataConnectionEntries entries = ReadDataConnection(file);
  EXPECT_EQ(entries.host, "plain-host");
  EXPECT_EQ(entries.port, "3051");
  EXPECT_EQ(entries.alias, "ORVAPP");
}

TEST(DataConnectionTest, AMissingFileIsCreatedEmptyForTheInvokingUser) {
  TestEnv env;
  TempFolder home;
  env.env_vars["PKEXEC_UID"] = "65534";
  std::string company = home / ".config/Quintara, Inc.";
  std::string file = company + "/Valdane Version 3.conf";
  DataConnectionEntries entries = ReadDataConnection(file);
  EXPECT_EQ(entries.host, "");
  std::string contents = "x";
  ASSERT_TRUE(Env::Default()->ReadFile(file, &contents));
  EXPECT_EQ(contents, "");
  // Root made them, but they belong to the user the program was started for.
  for (const std::string& made : {home / ".config", company, file}) {
    struct stat st;
    ASSERT_EQ(::stat(made.c_str(), &st), 0) << made;
    EXPECT_EQ(st.st_uid, 65534u) << made;
  }
  // The home folder itself is left alone.
  struct stat st;
  ASSERT_EQ(::stat(home.path().c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 0u);
}

TEST(DataConnectionTest, TheClientLibraryBesideTheProgramIsPreferred) {
  TestEnv env;
  TempFolder dir;
  EXPECT_EQ(ClientLibraryPath(dir.path() + "/"), "libfbclient.so.2");
  dir.Write("libfbclient.so.2", "");
  EXPECT_EQ(ClientLibraryPath(dir.path() + "/"), dir / "libfbclient.so.2");
}

}  // namespace
}  // namespace orv
