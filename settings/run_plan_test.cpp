#include "settings/run_plan.h"

#include <gtest/gtest.h>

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
      {"Backup Naming Mode=dated\r\nBackup Limit=14\r\n", NamingScheme::kNumbered, 14, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    const NamingPlan naming = PlanRun(Read(c.lines)).naming;
    EXPECT_EQ(naming.scheme, c.scheme);
    EXPECT_EQ(naming.limit, c.limit);
    EXPECT_EQ(naming.retention_valid, c.retention_valid);
    EXPECT_EQ(naming.last_number, c.last_number);
  }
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

}  // namespace
}  // namespace orv
