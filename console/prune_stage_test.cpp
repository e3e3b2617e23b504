#include "console/prune_stage.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "console/stage_test_fixtures.h"
#include "console/test_support.h"
#include "platform/env.h"
#include "settings/settings_file.h"

namespace orv {
namespace {

using std::chrono::hours;
using std::chrono::seconds;
using Days = std::chrono::duration<int64_t, std::ratio<86400>>;

class PruneTest : public PruneFixture {};

TEST_F(PruneTest, DeletesDatedArchivesOlderThanTheLimitAndNothingElse) {
  state_.Plan.naming = PlannedNaming("Dated", "7");
  Archive("ORV3BAK_20240307_1505.ZIP", Days(7) + hours(23));  // 7 days old: stays
  Archive("ORV3BAK_20240307_1405.ZIP", Days(8));              // 8 days old: goes
  Archive("orv3bak_manual copy.zip", Days(30));               // any name of the mask goes
  // Written a year "later" (a clock that ran behind since): the newest, not the oldest.
  Archive("ORV3BAK_20250315_1405.ZIP", Days(-365));
  Archive("ORV3BAK_20240315_1405.ZIP", Days(30));  // this run's own archive
  Archive("ORV3BAK1.ZIP", Days(30));
  Archive("ORV3BAK.ZIP", Days(30));
  Archive("ORV3BAK_20240101_0000.ZIP.bak", Days(30));
  Archive("XORV3BAK_20240101_0000.ZIP", Days(30));

  PruneDatedBackups(state_);

  EXPECT_EQ(UnstampedLines(state_.RunLog.Lines()),
            (std::vector<std::string>{
                "Pruning dated backups older than 7 days.",
                "  Deleted old backup: ORV3BAK_20240307_1405.ZIP (8 days old).",
                "  Deleted old backup: orv3bak_manual copy.zip (30 days old).",
                "Pruning complete. 2 file(s) removed.",
            }));
  EXPECT_TRUE(Exists("ORV3BAK_20240307_1505.ZIP"));
  EXPECT_FALSE(Exists("ORV3BAK_20240307_1405.ZIP"));
  EXPECT_FALSE(Exists("orv3bak_manual copy.zip"));
  for (const char* kept :
       {"ORV3BAK_20250315_1405.ZIP", "ORV3BAK_20240315_1405.ZIP", "ORV3BAK1.ZIP", "ORV3BAK.ZIP",
        "ORV3BAK_20240101_0000.ZIP.bak", "XORV3BAK_20240101_0000.ZIP"}) {
    EXPECT_TRUE(Exists(kept)) << kept;
  }
}

// A retention that no administrator would mean as "keep nothing" prunes nothing and
// names the value.
TEST_F(PruneTest, ALimitThatIsNoWholeNumberOfDaysFromOneTo9999PrunesNothing) {
  for (const char* limit : {"0", "-1", "10000", "999999999999", "14 days", "", "2.5"}) {
    SCOPED_TRACE(limit);
    TempFolder destination;
    RunState state;
    state.Plan.destination = destination.path() + "/";
    state.DestinationFileName = "ORV3BAK_20240315_1405.ZIP";
    state.Plan.naming = PlannedNaming("Dated", limit);
    Archive(destination, "ORV3BAK_20240315_1405.ZIP", Days(3));
    Archive(destination, "ORV3BAK_20240301_1404.ZIP", Days(14));

    PruneDatedBackups(state);

    EXPECT_EQ(EntryNames(destination.path()),
              (std::vector<std::string>{"ORV3BAK_20240301_1404.ZIP", "ORV3BAK_20240315_1405.ZIP"}));
    EXPECT_EQ(UnstampedLines(state.RunLog.Lines()),
              std::vector<std::string>{std::string("WARNING: \"Backup Limit\" of \"") + limit +
                                       "\" is not a whole number of days from 1 to 9999: no "
                                       "dated backups pruned."});
    EXPECT_EQ(state.NoticeWarnings, UnstampedLines(state.RunLog.Lines())) << "one warning";
  }
}

TEST_F(PruneTest, AMissingFolderPrunesNothing) {
  state_.Plan.destination = destination_ / "gone";
  state_.Plan.naming = PlannedNaming("Dated", "7");
  PruneDatedBackups(state_);
  EXPECT_EQ(UnstampedLines(state_.RunLog.Lines()),
            (std::vector<std::string>{"Pruning dated backups older than 7 days.",
                                      "Pruning complete. 0 file(s) removed."}));
}

TEST(AgeInWholeDaysTest, CountsWholeDaysOfTheDistanceAtTwoSecondPrecision) {
  TestEnv env;
  env.SetLocalTime(2024, 3, 15, 14, 5, 10);
  const auto now = *env.fixed_clock;
  auto modified = [&](std::chrono::system_clock::duration age) {
    return std::chrono::system_clock::to_time_t(now - age);
  };
  struct Case {
    std::chrono::system_clock::duration age;
    int64_t days;
  } cases[] = {
      {seconds(0), 0},
      {Days(6) + hours(23), 6},
      {Days(7), 7},
      {Days(8) - seconds(2), 7},
      // Last written at an odd second, 14:05:11: the file date keeps 14:05:10, exactly
      // eight days before now.
      {Days(8) - seconds(1), 8},
      // Newer than now: no age at all.
      {-(Days(2) + hours(12)), 0},
      {-Days(365), 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AgeInWholeDays(now, modified(c.age)), c.days)
        << std::chrono::duration_cast<seconds>(c.age).count();
  }
}

TEST(DatedArchiveNameTest, MatchesTheMaskWithoutRegardToCase) {
  for (const char* name : {"ORV3BAK_20240305_1405.ZIP", "orv3bak_.zip", "ORV3BAK_x.Zip"}) {
    EXPECT_TRUE(IsDatedArchiveName(name)) << name;
  }
  for (const char* name : {"ORV3BAK1.ZIP", "ORV3BAK.ZIP", "ORV3BAK_TEMP.ZIP.tmp",
                           ".ORV3BAK-copy.tmp", "ORV3BAK_.ZI", "ORV3BAK.ZIP_"}) {
    EXPECT_FALSE(IsDatedArchiveName(name)) << name;
  }
}

}  // namespace
}  // namespace orv
