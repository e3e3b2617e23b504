// The fixture of the run driver's tests, shared by the cases both builds run
// (run_driver_test.cpp) and the Linux-only ones (run_driver_posix_test.cpp): a program
// folder for the settings file, a destination, a current directory, the fixed clock and
// locale, and the log's first lines. Each file derives its own fixture from it, since
// one test program holds both.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/run_driver.h"
#include "console/test_support.h"
#include "settings/backup_settings.h"

namespace orv {

class RunDriverFixture : public ::testing::Test {
 protected:
  // Settings of a complete file; a case removes keys (nullopt) or changes them.
  using Settings = ConsoleSettings;

  RunDriverFixture() {
    env_.SetLocalTime(2024, 3, 5, 14, 5, 9, 42);
    env_.locale = LocaleInfo::English();
    env_.executable_path = program_ / "ORV_RoveRurare_Console";
  }

  Settings Complete() const {
    return {{settings_key::kBackupDrive, destination_.path()},
            {settings_key::kHost, "localhost"},
            {settings_key::kPort, "3050"},
            {settings_key::kClientLibrary, client_library_},
            {settings_key::kDataPath, "/var/lib/firebird/3.0/data/orvapp.fdb"},
            {settings_key::kManager, "ADMIN"}};
  }

  void WriteSettings(const Settings& settings, const Settings& changes = {}) {
    program_.Write("ORV_ConsoleBackup.ini", ConsoleSettingsText(settings, changes));
  }

  int Run() {
    return RunToExit([&] { RunUnattendedBackup(state_); });
  }

  std::vector<std::string> Log() { return ReadCrLfLines(cwd_ / "ORV_Backup.log"); }

  TestEnv env_;
  TempFolder program_;
  TempFolder destination_;
  CurrentFolder cwd_;
  RunState state_;
  // The client library the complete settings name.
  std::string client_library_ = "/nonexistent/libfbclient.so.2";
};

// The log's first lines of a run that reads its settings file.
inline const std::vector<std::string> kLogStart = {
    "ORV Backup log for Mar 5, 2024 2:05:09 PM.",
    "-----------------------------------------------------------------",
    "[2:05:09.042 pm]: Unattended Backup started.",
    "[2:05:09.042 pm]: Reading setup values from ORV_ConsoleBackup.ini.",
};

}  // namespace orv
