// The compression stage on a real volume that fills up. Linux only (the mount).
#include <gtest/gtest.h>

#include <algorithm>

#include "console/compress_stage.h"
#include "console/log_file.h"
#include "console/stage_test_fixtures.h"
#include "console/test_support.h"
#include "platform/env.h"
#include "platform/path.h"
#include "platform/test_mount.h"

namespace orv {
namespace {

class CompressStagePosixTest : public CompressStageFixture {};

// A current directory that fills up while the archive is written: the partial archive
// goes, the reason stays in the log, and the log itself is still written.
TEST_F(CompressStagePosixTest, AFullCurrentDirectoryLeavesRoomForTheLog) {
  TempFolder small;
  std::string reason;
  auto volume = TestMount::Tmpfs(small.path(), 256 * 1024, &reason);
  if (!volume) GTEST_SKIP() << "cannot mount a small volume: " << reason;
  backups_.Write(BackupFileName, RandomBytes(1024 * 1024, 7));
  ASSERT_TRUE(Env::Default()->ChangeCurrentFolder(small.path()));
  std::string start_reason;
  ASSERT_TRUE(StartLogFile(state_.RunLog, &start_reason)) << start_reason;

  EXPECT_FALSE(RunStage());

  EXPECT_EQ(EntryNames(small.path()), std::vector<std::string>{LogFileName});
  std::vector<std::string> lines = ReadCrLfLines(small / LogFileName);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_NE(lines[1].find("### Could not write ORV3BAK.ZIP: "), std::string::npos) << lines[1];
  EXPECT_NE(lines[1].find("No space left on device"), std::string::npos) << lines[1];
  EXPECT_EQ(lines[3], "### Abnormal Termination. Error while compressing.");
  EXPECT_NE(env_.console.find("### Read ORV_Backup.log."), std::string::npos);
  ASSERT_TRUE(Env::Default()->ChangeCurrentFolder(cwd_.folder().path()));
}

}  // namespace
}  // namespace orv
