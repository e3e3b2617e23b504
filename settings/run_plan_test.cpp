#include "settings/run_plan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "platform/env.h"
#include "platform/test_env.h"

namespace orv {
namespace {

// The settings as the console reads them from a file holding these values.
BackupSettings Read(const std::string& lines) {
  TempFolder dir;
  SettingsFile file(dir.Write(kSettingsFileName, "[Console Backup]\r\n" + lines));
  return ReadBackupSettings(file, BackupSettings::ConsoleDefaults());
}

// The naming scheme, its retention and the counter, decided once for every stage.
TEST(RunPlanTest, TheNamingSchemeAndItsBoundsComeFromTheModeAndTheLimit) {
  struct Case {
    std::string lines;
    NamingScheme scheme;
    int32_t limit;
    bool retention_valid;
    int32_t last_number;
    bool mode_known = true;
  } cases[] = {
      {"", NamingScheme::kNumbered, 1, true, 0},
      {"Backup Limit=3\r\nBackup Number=2\r\n", NamingScheme::kNumbered, 3, true, 2},
      // A counter at or beyond the ring starts it again.
      {"Backup Limit=3\r\nBackup Number=3\r\n", NamingScheme::kNumbered, 3, true, 0},
      {"Backup Limit=0\r\nBackup Number=5\r\n", NamingScheme::kFixed, 0, false, 0},
      {"Backup Limit=-3\r\n", NamingScheme::kFixed, -3, false, 0},
      // A word reads as the default limit, and is no retention.
      {"Backup Limit=many\r\n", NamingScheme::kNumbered, 1, false, 0},
      {"Backup Naming Mode=Dated\r\nBackup Limit=14\r\n", NamingScheme::kDated, 14, true, 0},
      {"Backup Naming Mode=Dated\r\nBackup Limit=9999\r\n", NamingScheme::kDated, 9999, true, 0},
      {"Backup Naming Mode=Dated\r\nBackup Limit=10000\r\n", NamingScheme::kDated, 10000, false, 0},
      {"Backup Naming Mode=Dated\r\nBackup Limit=0\r\n", NamingScheme::kDated, 0, false, 0},
      // Only the exact word selects dated names.
      {"Backup Naming Mode=dated\r\nBackup Limit=14\r\n", NamingScheme::kNumbered, 14, true, 0,
       false},
      {"Backup Naming Mode=Numbered\r\nBackup Limit=0\r\n", NamingScheme::kFixed, 0, false, 0},
      // "Fixed" is a mode an administrator may mean; the limit still chooses the names.
      {"Backup Naming Mode=Fixed\r\nBackup Limit=0\r\n", NamingScheme::kFixed, 0, false, 0},
      {"Backup Naming Mode=Fixed\r\nBackup Limit=2\r\n", NamingScheme::kNumbered, 2, true, 0},
      {"Backup Naming Mode=Dateed\r\nBackup Limit=0\r\n", NamingScheme::kFixed, 0, false, 0, false},
      {"Backup Naming Mode=\r\n", NamingScheme::kNumbered, 1, true, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    const NamingPlan naming = PlanRun(Read(c.lines)).naming;
    EXPECT_EQ(naming.scheme, c.scheme);
    EXPECT_EQ(naming.limit, c.limit);
    EXPECT_EQ(naming.retention_valid, c.retention_valid);
    EXPECT_EQ(naming.last_number, c.last_number);
    EXPECT_EQ(naming.mode_known, c.mode_known);
  }
}

// What the run warns of: the keys nobody reads, and a destination that is not there at
// all rather than one that holds "INVALID".
TEST(RunPlanTest, ThePlanKnowsTheUnknownKeysAndAMissingDestination) {
  RunPlan plan = PlanRun(Read("Backup Drvie=/b\r\nHost=h\r\n"));
  EXPECT_EQ(plan.destination, "INVALID");
  EXPECT_TRUE(plan.destination_missing);
  EXPECT_EQ(plan.unknown_keys, std::vector<std::string>{"Backup Drvie"});
  EXPECT_EQ(plan.more_unknown_keys, 0u);
  plan = PlanRun(Read("Backup Drive=INVALID\r\n"));
  EXPECT_EQ(plan.destination, "INVALID");
  EXPECT_FALSE(plan.destination_missing);
  EXPECT_TRUE(plan.unknown_keys.empty());
}

// A "Backup Drive" shorter than 3 characters names a drive where the platform has drive
// letters, and becomes its root; elsewhere, and from 3 characters on, it is used as read.
TEST(RunPlanTest, AShortBackupDriveIsADrivesRootWhereThereAreDriveLetters) {
  const std::string root_suffix = std::string(":") + kPathSeparator;
  struct Case {
    std::string value;
    std::string on_drive_letters;
  } cases[] = {
      {"E", "E" + root_suffix}, {"E:", "E:" + root_suffix}, {"", root_suffix}, {"E:\\", "E:\\"},
      {"abc", "abc"},           {"INVALID", "INVALID"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    const RunPlan plan = PlanRun(Read("Backup Drive=" + c.value + "\r\n"));
    EXPECT_EQ(plan.destination, kDriveLetters ? c.on_drive_letters : c.value);
    EXPECT_FALSE(plan.destination_missing);
  }
  // A file without the key keeps "INVALID", which is long enough to be left alone.
  EXPECT_EQ(PlanRun(Read("Host=h\r\n")).destination, "INVALID");
}

TEST(RunPlanTest, ATimeLimitBeyondTenYearsIsCutAndSaysFromWhat) {
  RunPlan plan = PlanRun(Read("Backup Time Limit=2147483647\r\n"));
  EXPECT_EQ(plan.time_limit_minutes, kLongestBackupTimeLimit);
  EXPECT_EQ(plan.time_limit_cut_from, 2147483647);
  plan = PlanRun(Read("Backup Time Limit=90\r\n"));
  EXPECT_EQ(plan.time_limit_minutes, 90);
  EXPECT_EQ(plan.time_limit_cut_from, 0);
  EXPECT_EQ(PlanRun(Read("")).time_limit_minutes, kDefaultBackupTimeLimit);
}

TEST(RunPlanTest, LocalHostsFindTheFolderBesideTheDatabase) {
  const std::string own = Env::Default()->HostName();
  ASSERT_FALSE(own.empty());
  std::string own_upper = own;
  for (char& c : own_upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const struct {
    std::string host;
    std::string data_path;
    std::string qualified;
    std::string documents;
  } cases[] = {
      {"LOCALHOST", "/srv/data/APP.FDB", "/srv/data/APP.FDB", "/srv/data/DOCMAN"},
      {"localhost", "/srv/data/APP.FDB", "/srv/data/APP.FDB", "/srv/data/DOCMAN"},
      {"LocalHost", "/APP.FDB", "/APP.FDB", "/DOCMAN"},
      {"127.0.0.1", "/srv/data/APP.FDB", "/srv/data/APP.FDB", "/srv/data/DOCMAN"},
      {"::1", "/srv/data/APP.FDB", "/srv/data/APP.FDB", "/srv/data/DOCMAN"},
      {own, "/srv/data/APP.FDB", "/srv/data/APP.FDB", "/srv/data/DOCMAN"},
      {own_upper, "/srv/data/APP.FDB", "/srv/data/APP.FDB", "/srv/data/DOCMAN"},
      // An alias has no folder part: the folder is looked for in the current directory.
      {"localhost", "ORVAPP", "ORVAPP", "DOCMAN"},
      // Another machine: the host-qualified path names no folder here.
      {"SERVER1", "/srv/data/APP.FDB", "SERVER1//srv/data/APP.FDB", "SERVER1//srv/data/DOCMAN"},
      {"10.0.0.7", "/srv/data/APP.FDB", "10.0.0.7//srv/data/APP.FDB", "10.0.0.7//srv/data/DOCMAN"},
  };
  // The paths above are written with '/'; the system's separator stands in each place.
  const auto native = [](std::string path) {
    std::replace(path.begin(), path.end(), '/', kPathSeparator);
    return path;
  };
  for (const auto& c : cases) {
    BackupSettings settings = BackupSettings::ConsoleDefaults();
    settings.host = c.host;
    settings.data_path = native(c.data_path);
    const RunPlan plan = PlanRun(settings);
    EXPECT_EQ(plan.local_data_path, native(c.qualified)) << c.host;
    EXPECT_EQ(plan.documents_folder, native(c.documents)) << c.host;
  }
}

}  // namespace
}  // namespace orv
