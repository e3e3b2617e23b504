// Pruning where an archive is read-only by its mode, and the system says why it stays.
// Linux only.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "console/prune_stage.h"
#include "console/stage_test_fixtures.h"
#include "console/test_support.h"
#include "platform/env.h"

namespace orv {
namespace {

using std::chrono::hours;
using std::chrono::seconds;
using Days = std::chrono::duration<int64_t, std::ratio<86400>>;

class PrunePosixTest : public PruneFixture {};

TEST_F(PrunePosixTest, AnArchiveThatCannotBeDeletedGivesTheReasonAndIsNotCounted) {
  state_.Plan.naming = PlannedNaming("Dated", "7");
  std::string read_only = Archive("ORV3BAK_20240101_0100.ZIP", Days(74));
  ASSERT_EQ(::chmod(read_only.c_str(), 0444), 0);
  std::string held = Archive("ORV3BAK_20240102_0100.ZIP", Days(73));
  env_.failing_deletes.insert(held);
  Archive("ORV3BAK_20240103_0100.ZIP", Days(72));

  PruneDatedBackups(state_);

  EXPECT_EQ(UnstampedLines(state_.RunLog.Lines()),
            (std::vector<std::string>{
                "Pruning dated backups older than 7 days.",
                "  WARNING: Could not delete ORV3BAK_20240101_0100.ZIP -- Permission denied",
                "  WARNING: Could not delete ORV3BAK_20240102_0100.ZIP -- Permission denied",
                "  Deleted old backup: ORV3BAK_20240103_0100.ZIP (72 days old).",
                "Pruning complete. 1 file(s) removed.",
            }));
  // The notice repeats both warnings, without the log's indent.
  EXPECT_EQ(state_.NoticeWarnings,
            (std::vector<std::string>{
                "WARNING: Could not delete ORV3BAK_20240101_0100.ZIP -- Permission denied",
                "WARNING: Could not delete ORV3BAK_20240102_0100.ZIP -- Permission denied"}));
  EXPECT_TRUE(Exists("ORV3BAK_20240101_0100.ZIP"));
  EXPECT_TRUE(Exists("ORV3BAK_20240102_0100.ZIP"));
}

}  // namespace
}  // namespace orv
