#include "console/run_driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>

#include "console/run_driver_test_fixture.h"
#include "console/test_support.h"
#include "platform/env.h"
#include "platform/error.h"
#include "platform/path.h"
#include "settings/backup_settings.h"

namespace orv {
namespace {

class RunDriverTest : public RunDriverFixture {
 protected:
  RunDriverTest() {
    TrustAsProgramFolder(program_, env_);
    client_library_ = MissingLibrary();
  }

  // A client library that cannot be loaded, in a folder the run trusts: it is looked at
  // (that the administrators alone may put a file there) and then fails to load.
  std::string MissingLibrary() const {
    return JoinPath(JoinPath(program_.path(), "nonexistent"), "libfbclient.so.2");
  }
};

TEST_F(RunDriverTest, EverySettingsFailureStopsWithItsLines) {
  const std::string kIncomplete =
      "2:05:09.042 pm: ### Config file incomplete. Run ORV3 Scheduled Backup Setup to fix.";
  const std::string kNoConnectionInfo =
      "2:05:09.042 pm: ### Connection info missing or incomplete. Run ORV3 Scheduled Backup "
      "Setup to fix.";
  const std::string kNoFolder = "2:05:09.042 pm: ### Backup destination directory does not exist.";
  const std::string kSameFolder =
      "2:05:09.042 pm: ### Backup destination is the current directory, where the next run "
      "deletes the working archive.";
  const std::string kDriveMissing =
      "2:05:09.042 pm: ### \"Backup Drive\" is missing from [Console Backup].";
  const std::string kDriveInvalid =
      "2:05:09.042 pm: ### \"Backup Drive\" in [Console Backup] holds INVALID.";
  const std::string kStop = "### Abnormal Termination.";
  const std::string kStopConnection = "### Abnormal Termination. Missing database connection info.";
  struct Case {
    const char* name;
    std::optional<Settings> changes;  // nullopt: no settings file at all
    std::string failure_line;
    std::string message;
    std::string console_first;  // the console's output before the closing part
    std::string key_line = "";  // the line after the failure line that names a key
    // The settings name the database and whom to tell: the run tries to connect to store
    // its notice (the library named cannot be loaded here).
    bool notice_tried = false;
  };
  const Case cases[] = {
      {"settings file missing", std::nullopt,
       "2:05:09.042 pm: ### ORV_ConsoleBackup.ini not found. Run ORV3 Scheduled Backup Setup "
       "to create it.",
       kStop, ""},
      {"Backup Drive missing", Settings{{settings_key::kBackupDrive, std::nullopt}}, kIncomplete,
       kStop, "", kDriveMissing, true},
      {"Backup Drive INVALID", Settings{{settings_key::kBackupDrive, "INVALID"}}, kIncomplete,
       kStop, "", kDriveInvalid, true},
      {"Backup Drive quoted INVALID", Settings{{settings_key::kBackupDrive, " \"INVALID\" "}},
       kIncomplete, kStop, "", kDriveInvalid, true},
      {"destination folder missing", Settings{{settings_key::kBackupDrive, "/nonexistent/backups"}},
       kNoFolder, kStop, "*** Invalid backup destination. Can't continue.\r\n", "", true},
      {"destination is a file",
       Settings{{settings_key::kBackupDrive, program_ / "ORV_ConsoleBackup.ini"}}, kNoFolder, kStop,
       "*** Invalid backup destination. Can't continue.\r\n", "", true},
      {"destination is the current directory",
       Settings{{settings_key::kBackupDrive, cwd_.folder().path()}}, kSameFolder, kStop,
       "*** Invalid backup destination. Can't continue.\r\n", "", true},
      // Where there are drive letters a value shorter than 3 characters names a drive's
      // root, so there the current directory is written ".\.".
      {"destination resolves to the current directory",
       Settings{{settings_key::kBackupDrive, kDriveLetters ? ".\\." : "."}}, kSameFolder, kStop,
       "*** Invalid backup destination. Can't continue.\r\n", "", true},
      {"Host missing", Settings{{settings_key::kHost, std::nullopt}}, kNoConnectionInfo,
       kStopConnection, ""},
      {"Host INVALID", Settings{{settings_key::kHost, "INVALID"}}, kNoConnectionInfo,
       kStopConnection, ""},
      {"Data Path missing", Settings{{settings_key::kDataPath, std::nullopt}}, kNoConnectionInfo,
       kStopConnection, ""},
      {"Data Path empty", Settings{{settings_key::kDataPath, ""}}, kNoConnectionInfo,
       kStopConnection, ""},
      {"Data Path blank", Settings{{settings_key::kDataPath, "   "}}, kNoConnectionInfo,
       kStopConnection, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestEnv env;
    env.SetLocalTime(2024, 3, 5, 14, 5, 9, 42);
    env.locale = LocaleInfo::English();
    env.executable_path = program_ / "ORV_RoveRurare_Console";
    TrustAsProgramFolder(program_, env);
    Env::Default()->RemoveFile(program_ / "ORV_ConsoleBackup.ini");
    Env::Default()->RemoveFile(cwd_ / "ORV_Backup.status");
    if (c.changes) {
      WriteSettings(Complete(), *c.changes);
    }
    RunState state;
    EXPECT_EQ(RunToExit([&] { RunUnattendedBackup(state); }), 0);

    const std::string not_connected =
        "could not connect to database: Exception: Cannot load client DLL: " + MissingLibrary();
    std::vector<std::string> expected = kLogStart;
    expected.push_back(c.failure_line);
    if (!c.key_line.empty()) expected.push_back(c.key_line);
    if (c.notice_tried) {
      expected.push_back("[2:05:09.142 pm]: Connecting to database to store the failure notice.");
      expected.push_back("[2:05:09.142 pm]: ### Completion message NOT sent: " + not_connected);
    } else {
      expected.push_back(std::string("[2:05:09.142 pm]: ") + kNoConnectionNoticeLine);
    }
    expected.push_back(c.message);
    EXPECT_EQ(Log(), expected);
    // Monitoring gets the failure line, without its stamp, before the final message.
    const std::string reported =
        c.failure_line.substr(std::string("2:05:09.042 pm: ").size()) + " " + c.message;
    EXPECT_EQ(env.system_log,
              std::vector<std::string>{"ORV_RoveRurare_Console: Backup failed: " + reported});
    if (c.changes) {
      std::map<std::string, std::string> status = StatusValues(cwd_ / "ORV_Backup.status");
      EXPECT_EQ(status["message"], reported);
      EXPECT_EQ(status["warnings"], "0");
    } else {
      EXPECT_FALSE(Env::Default()->FileExists(cwd_ / "ORV_Backup.status"));
    }
    EXPECT_TRUE(state.FailureFlag);
    EXPECT_EQ(env.beeps, 1);
    const std::string notice_console = c.notice_tried
                                           ? "Buckslip NOT Sent.\r\n### " + not_connected + "\r\n"
                                           : std::string(kNoConnectionNoticeConsole);
    EXPECT_EQ(env.console, c.console_first + notice_console +
                               "### Read ORV_Backup.log.\r\n\r\n\r\n"
                               "This window closes automatically." +
                               std::string(30, '>'));
  }
}

TEST_F(RunDriverTest, AnEmptyHostPassesTheCheckAndTheRunGoesOnToConnect) {
  Settings settings = Complete();
  settings[settings_key::kHost] = "";
  WriteSettings(settings);
  EXPECT_EQ(Run(), 0);
  std::vector<std::string> expected = kLogStart;
  expected.push_back("[2:05:09.042 pm]: Connecting to database.");
  expected.push_back(
      "[2:05:09.042 pm]: ### Could not connect to database: Exception: Cannot load client DLL: " +
      MissingLibrary());
  expected.push_back(
      "[2:05:09.142 pm]: ### Completion message NOT sent: Exception: Cannot load client DLL: " +
      MissingLibrary());
  expected.push_back("### Abnormal Termination. Database connection failed.");
  EXPECT_EQ(Log(), expected);
  EXPECT_EQ(state_.Plan.host, "");
  EXPECT_EQ(state_.Plan.port, "3050");
  EXPECT_TRUE(state_.FailureFlag);
  EXPECT_NE(env_.console.find("Buckslip NOT Sent.\r\n"), std::string::npos);
}

// A second run while one is going on ends at once and leaves the first one's files,
// its log among them, alone.
TEST_F(RunDriverTest, ASecondRunWhileOneIsGoingOnEndsAtOnce) {
  WriteSettings(Complete());
  cwd_.folder().Write("ORV_Backup.log", "the first run's log\r\n");
  bool busy = false;
  std::unique_ptr<FileLock> first = Env::Default()->LockFile(program_ / "ORV_Backup.lock", &busy);
  ASSERT_TRUE(first);

  EXPECT_EQ(Run(), 0);

  EXPECT_EQ(env_.console, "### Another backup run is in progress.\r\n");
  EXPECT_EQ(env_.system_log, std::vector<std::string>{
                                 "ORV_RoveRurare_Console: ### Another backup run is in progress."});
  EXPECT_EQ(FileContents(cwd_ / "ORV_Backup.log"), "the first run's log\r\n");
  EXPECT_EQ(env_.slept_ms, 0);

  first.reset();
  EXPECT_EQ(Run(), 0);
  EXPECT_NE(FileContents(cwd_ / "ORV_Backup.log"), "the first run's log\r\n");
}

// A time limit beyond what the clock can count is cut to ten years, with a warning, and
// does not end the run at once.
TEST_F(RunDriverTest, ATimeLimitTooLongForTheClockIsCutWithAWarning) {
  WriteSettings(Complete(), {{settings_key::kBackupTimeLimit, "2147483647"}});
  EXPECT_EQ(Run(), 0);
  std::vector<std::string> log;
  for (const std::string& line : Log()) log.push_back(Unstamped(line));
  const std::string warning =
      "WARNING: \"Backup Time Limit\" of 2147483647 minutes is more than ten years: 5260320 "
      "minutes used.";
  EXPECT_NE(std::find(log.begin(), log.end(), warning), log.end()) << ::testing::PrintToString(log);
  for (const std::string& line : log) EXPECT_EQ(line.find("Time limit of"), std::string::npos);
  EXPECT_EQ(log.back(), "### Abnormal Termination. Database connection failed.");
  EXPECT_EQ(state_.TimeLimitMinutes, 5260320);
}

// An environment whose host-name query fails, to raise an error the driver's own steps
// do not expect.
class HostNameFailsEnv : public TestEnv {
 public:
  std::string HostName() override { throw EInOutError("host name unavailable"); }
};

TEST(RunDriverErrorTest, AnUnexpectedErrorBeforeTheCopyEndsTheRunAsAFailure) {
  HostNameFailsEnv env;
  env.SetLocalTime(2024, 3, 5, 14, 5, 9, 42);
  env.locale = LocaleInfo::English();
  TempFolder program;
  TempFolder destination;
  CurrentFolder cwd;
  env.executable_path = program / "ORV_RoveRurare_Console";
  TrustAsProgramFolder(program, env);
  // A host other than the loopback names makes the driver ask for this machine's name.
  program.Write("ORV_ConsoleBackup.ini", "[Console Backup]\r\nBackup Drive=" + destination.path() +
                                             "\r\nHost=SERVER1\r\nData Path=/data/APP.FDB\r\n");
  RunState state;
  EXPECT_EQ(RunToExit([&] { RunUnattendedBackup(state); }), 0);
  std::vector<std::string> expected = kLogStart;
  expected.push_back("[2:05:09.042 pm]: EInOutError:  host name unavailable");
  expected.push_back(std::string("[2:05:09.142 pm]: ") + kNoConnectionNoticeLine);
  expected.push_back("### Abnormal Termination.");
  EXPECT_EQ(ReadCrLfLines(cwd / "ORV_Backup.log"), expected);
  EXPECT_TRUE(state.FailureFlag);
  EXPECT_EQ(env.beeps, 1);
}

}  // namespace
}  // namespace orv
