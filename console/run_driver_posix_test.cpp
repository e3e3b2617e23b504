// The run driver where the program folder, its files and the client library are judged
// by their owners and modes, and where other accounts act for real: layouts the run must
// refuse, another account's lock, and the settings read with POSIX paths. Linux only.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <optional>

#include "console/run_driver.h"
#include "console/run_driver_test_fixture.h"
#include "console/test_support_posix.h"
#include "platform/env.h"
#include "platform/test_process.h"
#include "settings/backup_settings.h"

namespace orv {
namespace {

class RunDriverPosixTest : public RunDriverFixture {};

// An environment that records every library the run loads.
class LoadRecordingEnv : public TestEnv {
 public:
  void* LoadSharedLibrary(const std::string& name, std::string* reason = nullptr) override {
    loads.push_back(name);
    return TestEnv::LoadSharedLibrary(name, reason);
  }
  std::vector<std::string> loads;
};

void Own(const std::string& path, const char* user) {
  const struct passwd* entry = ::getpwnam(user);
  ASSERT_NE(entry, nullptr) << user;
  ASSERT_EQ(::chown(path.c_str(), entry->pw_uid, static_cast<gid_t>(-1)), 0) << path;
}

// Root runs and loads only what root alone can change. A program folder, program or
// settings file that others could change ends the run before the settings are read; a
// client library that others could change or put in the loader's way ends it before
// anything is loaded. The run ends through its normal ending, with no notice.
TEST_F(RunDriverPosixTest, AnUnsafeLayoutEndsTheRunBeforeAnythingIsReadOrLoaded) {
  struct Case {
    const char* name;
    // Lays the program folder out (settings already written there; others is a folder
    // of root's for anything else) and gives the place the run must name.
    std::function<std::string(const TempFolder& program, const TempFolder& others, TestEnv& env)>
        lay_out;
    bool settings_read;
  };
  const Case cases[] = {
      {"program folder its group may write",
       [](const TempFolder& program, const TempFolder&, TestEnv&) {
         ::chmod(program.path().c_str(), 0775);
         return program.path() + " (root, 0775)";
       },
       false},
      {"program of another account",
       [](const TempFolder& program, const TempFolder&, TestEnv&) {
         const std::string file = program.Write("ORV_RoveRurare_Console", "#!/bin/sh\n");
         ::chmod(file.c_str(), 0755);
         Own(file, "nobody");
         return file + " (nobody, 0755)";
       },
       false},
      {"settings file its group may write",
       [](const TempFolder& program, const TempFolder&, TestEnv&) {
         ::chmod((program / "ORV_ConsoleBackup.ini").c_str(), 0664);
         return program / "ORV_ConsoleBackup.ini (root, 0664)";
       },
       false},
      {"settings file of the server's account",
       [](const TempFolder& program, const TempFolder&, TestEnv&) {
         ::chmod((program / "ORV_ConsoleBackup.ini").c_str(), 0600);
         Own(program / "ORV_ConsoleBackup.ini", "firebird");
         return program / "ORV_ConsoleBackup.ini (firebird, 0600)";
       },
       false},
      {"client library of another account",
       [](const TempFolder& program, const TempFolder& others, TestEnv&) {
         const std::string library = others.Write("libfbclient.so.2", "");
         Own(library, "nobody");
         program.Write("ORV_ConsoleBackup.ini", FileContents(program / "ORV_ConsoleBackup.ini") +
                                                    "ClientLibrary=" + library + "\r\n");
         return library + " (nobody, 0644)";
       },
       true},
      {"client library name the loader looks up in a folder others may write first",
       [](const TempFolder& program, const TempFolder& others, TestEnv& env) {
         ::chmod(others.path().c_str(), 0777);
         env.env_vars["LD_LIBRARY_PATH"] = others.path();
         program.Write("ORV_ConsoleBackup.ini", FileContents(program / "ORV_ConsoleBackup.ini") +
                                                    "ClientLibrary=libfbclient.so.2\r\n");
         return others.path() + " (root, 0777)";
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoadRecordingEnv env;
    env.SetLocalTime(2024, 3, 5, 14, 5, 9, 42);
    env.locale = LocaleInfo::English();
    TempFolder program;
    TempFolder others;
    env.executable_path = program / "ORV_RoveRurare_Console";
    Settings settings = Complete();
    settings.erase("ClientLibrary");
    program.Write("ORV_ConsoleBackup.ini", ConsoleSettingsText(settings));
    const std::string place = c.lay_out(program, others, env);
    RunState state;
    EXPECT_EQ(RunToExit([&] { RunUnattendedBackup(state); }), 0);

    std::vector<std::string> expected(kLogStart.begin(), kLogStart.begin() + 3);
    if (c.settings_read) expected.push_back(kLogStart[3]);
    expected.push_back(std::string("[2:05:09.142 pm]: ") + kNoConnectionNoticeLine);
    expected.push_back("### Abnormal Termination. Unsafe permissions: " + place + ".");
    EXPECT_EQ(Log(), expected);
    EXPECT_TRUE(state.FailureFlag);
    EXPECT_EQ(env.loads, std::vector<std::string>{});
    EXPECT_EQ(env.console, std::string(kNoConnectionNoticeConsole) +
                               "### Read ORV_Backup.log.\r\n\r\n\r\n"
                               "This window closes automatically." +
                               std::string(30, '>'));
  }
}

TEST_F(RunDriverPosixTest, SettingsAreReadAsWrittenWithTheirDefaults) {
  // Only the keys the checks need: Port falls back to 3050, ClientLibrary to empty.
  program_.Write("ORV_ConsoleBackup.ini",
                 "[console backup]\r\n"
                 "backup drive = \"" +
                     destination_.path() +
                     "\"\r\n"
                     "HOST=LocalHost\r\n"
                     "Data Path=/nowhere/data/APP.FDB\r\n");
  // Any client library will do for this test: the connection fails either way.
  Run();
  EXPECT_EQ(state_.Plan.destination, destination_.path());
  EXPECT_EQ(state_.Plan.host, "LocalHost");
  EXPECT_EQ(state_.Plan.port, "3050");
  EXPECT_EQ(state_.Plan.client_library, "");
  EXPECT_EQ(state_.Plan.data_path, "/nowhere/data/APP.FDB");
  EXPECT_EQ(state_.ProgramFolder, program_.path() + "/");
  EXPECT_EQ(state_.Plan.documents_folder, "/nowhere/data/DOCMAN");
}

// Any account may open the program folder and hold a lock on it for as long as it likes:
// that stops no run. The run's own lock file is root's alone, and nobody else may open it.
TEST_F(RunDriverPosixTest, AnotherAccountCannotKeepTheRunFromStarting) {
  WriteSettings(Complete());
  ASSERT_EQ(::chmod(program_.path().c_str(), 0755), 0);
  TestProcess holder({"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "flock",
                      program_.path(), "sleep", "60"});
  int held = 0;
  for (int wait = 0; wait < 200; ++wait) {
    if (!Env::Default()->RunProcess({"flock", "-n", program_.path(), "true"}, &held)) break;
    if (held != 0) break;
    ::usleep(50 * 1000);
  }
  ASSERT_NE(held, 0) << "nobody never took its lock on the program folder";

  EXPECT_EQ(Run(), 0);

  const std::vector<std::string> log = Log();
  ASSERT_GE(log.size(), kLogStart.size());
  EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + kLogStart.size()), kLogStart);
  EXPECT_EQ(env_.console.find("Another backup run"), std::string::npos);
  EXPECT_NE(AsNobody("flock -n " + Quoted(program_ / "ORV_Backup.lock") + " true"), 0);
}

}  // namespace
}  // namespace orv
