#include "setup/discovery.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "platform/env.h"
#include "platform/test_attacker.h"
#include "platform/test_env.h"
#include "platform/test_process.h"

namespace orv {
namespace {

TEST(DataConnectionTest, ReadsBothSpellingsOfTheGroupThePlainOneFirst) {
  TestEnv env;
  TempFolder dir;
  std::string file = dir.Write("app.conf",
                               "[Data%20Connection]\nHost=escaped-host\nPort=3051\n"
                               "[Data Connection]\r\nHost= \"plain-host\" \r\nAlias=ORVAPP\r\n");
  std::string reason;
  DataConnectionEntries entries = ReadDataConnection(file, &reason);
  EXPECT_EQ(reason, "");
  EXPECT_EQ(entries.host, "plain-host");
  EXPECT_EQ(entries.port, "3051");
  EXPECT_EQ(entries.alias, "ORVAPP");
}

TEST(DataConnectionTest, AMissingFileIsCreatedEmptyForTheInvokingUser) {
  TestEnv env;
  TempFolder home;
  env.env_vars["PKEXEC_UID"] = "65534";
  env.home_folders[kNobodyUserId] = home.path();
  std::string company = home / ".config/Quintara, Inc.";
  std::string file = DataConnectionFilePath();
  ASSERT_EQ(file, company + "/Valdane Version 3.conf");
  std::string reason;
  DataConnectionEntries entries = ReadDataConnection(file, &reason);
  EXPECT_EQ(reason, "");
  EXPECT_EQ(entries.host, "");
  std::string contents = "x";
  ASSERT_TRUE(Env::Default()->ReadFile(file, &contents));
  EXPECT_EQ(contents, "");
  // Root made them, but they belong to the user the program was started for.
  for (const std::string& made : {home / ".config", company, file}) {
    struct stat st;
    ASSERT_EQ(::lstat(made.c_str(), &st), 0) << made;
    EXPECT_EQ(st.st_uid, 65534u) << made;
    EXPECT_EQ(st.st_mode & 077, 0u) << made;
  }
  // The home folder itself is left alone.
  struct stat st;
  ASSERT_EQ(::stat(home.path().c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 0u);
}

// A user's home as the window meets it when root runs it for that user: "nobody" owns it
// and plants what it likes there before the window reads it.
class PlantedHomeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    env_.env_vars["PKEXEC_UID"] = std::to_string(kNobodyUserId);
    env_.env_vars["SUDO_UID"] = "";
    env_.home_folders[kNobodyUserId] = home_.path();
    victim_file_ = victims_.Write("victim.conf", "[Data Connection]\nHost=root-secret\n");
    victim_folder_ = victims_ / "folder";
    std::filesystem::create_directory(victim_folder_);
  }

  // Owner, mode and entries of the victims, to compare before and after.
  std::string VictimsState() const {
    std::string state;
    for (const std::string& path : {victim_file_, victim_folder_}) {
      struct stat st;
      EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
      state += path + " " + std::to_string(st.st_uid) + ":" + std::to_string(st.st_gid) + " " +
               std::to_string(st.st_mode) + "\n";
    }
    for (const std::string& name : EntryNames(victim_folder_)) state += name + "\n";
    return state + FileContents(victim_file_);
  }

  TestEnv env_;
  AttackerFolder home_;
  TempFolder victims_;
  std::string victim_file_;
  std::string victim_folder_;
};

TEST_F(PlantedHomeTest, LinksOnTheWayAreNeverFollowedNorHandedOver) {
  const std::string company = home_ / ".config/Quintara, Inc.";
  struct Case {
    const char* what;
    std::string plant;  // shell commands run as nobody in the home folder
  };
  const Case cases[] = {
      {"the file a link to a root file", "mkdir -p " + Quoted(company) + " && ln -s " +
                                             Quoted(victim_file_) + " " +
                                             Quoted(company + "/Valdane Version 3.conf")},
      {"the file a dangling link into a root folder",
       "mkdir -p " + Quoted(company) + " && ln -s " + Quoted(victim_folder_ + "/made.conf") + " " +
           Quoted(company + "/Valdane Version 3.conf")},
      {"the company folder a link to a root folder", "mkdir -p " + Quoted(home_ / ".config") +
                                                         " && ln -s " + Quoted(victim_folder_) +
                                                         " " + Quoted(company)},
      {".config a link to a root folder",
       "ln -s " + Quoted(victim_folder_) + " " + Quoted(home_ / ".config")},
      {"the file a named pipe",
       "mkdir -p " + Quoted(company) + " && mkfifo " + Quoted(company + "/Valdane Version 3.conf")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(AsNobody("rm -rf " + Quoted(home_ / ".config") + " && " + c.plant), 0);
    const std::string before = VictimsState();
    std::string reason;
    const DataConnectionEntries entries = ReadDataConnection(DataConnectionFilePath(), &reason);
    EXPECT_NE(reason, "");
    EXPECT_EQ(entries.host, "");
    EXPECT_EQ(VictimsState(), before);
  }
}

TEST_F(PlantedHomeTest, AHardLinkToAnotherAccountsFileIsNotRead) {
  const std::string company = home_ / ".config/Quintara, Inc.";
  ASSERT_EQ(AsNobody("mkdir -p " + Quoted(company)), 0);
  // Root makes the link here: the kernel may forbid it to the user, but the window must
  // not count on that.
  ASSERT_EQ(::link(victim_file_.c_str(), (company + "/Valdane Version 3.conf").c_str()), 0);
  std::string reason;
  EXPECT_EQ(ReadDataConnection(DataConnectionFilePath(), &reason).host, "");
  EXPECT_EQ(reason, "the file belongs to another account");
}

TEST_F(PlantedHomeTest, AFolderSwappedForALinkWhileItIsMadeIsNeverHandedOver) {
  // The user swaps ".config" for a link to a root folder as fast as it can while root
  // makes the folders; whatever root meets, it hands over nothing of root's.
  const std::string config = home_ / ".config";
  const char* swap =
      "import os, sys, time\n"
      "config, victim = sys.argv[1], sys.argv[2]\n"
      "end, n = time.time() + 60, 0\n"
      "while time.time() < end:\n"
      "    n += 1\n"
      "    try: os.rename(config, config + '.' + str(n))\n"
      "    except OSError: pass\n"
      "    try: os.symlink(victim, config)\n"
      "    except OSError: pass\n";
  TestProcess swapper({"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "python3",
                       "-c", swap, config, victim_folder_});
  const std::string before = VictimsState();
  for (int attempt = 0; attempt < 300; ++attempt) {
    std::string reason;
    ReadDataConnection(DataConnectionFilePath(), &reason);
  }
  swapper.Signal(SIGKILL);
  EXPECT_TRUE(swapper.WaitAtMost(std::chrono::seconds(10)).has_value());
  EXPECT_EQ(VictimsState(), before);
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
