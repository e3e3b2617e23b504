// The compression stage on a real volume that fills up. Linux only (the mount).
#include <gtest/gtest.h>

#include <algorithm>

#include "console/compress_stage.h"
#include "console/log_file.h"
#include "console/test_support.h"
#include "platform/env.h"
#include "platform/path.h"
#include "platform/test_mount.h"

namespace orv {
namespace {

// Text that deflates well, long enough to need several blocks.
std::string Compressible(const std::string& seed, size_t size) {
  std::string text;
  for (int i = 0; text.size() < size; ++i) {
    text += seed + " line " + std::to_string(i % 97) + " of the sample data\r\n";
  }
  text.resize(size);
  return text;
}

class CompressStagePosixTest : public ::testing::Test {
 protected:
  CompressStagePosixTest() {
    env_.SetLocalTime(2024, 3, 5, 14, 5, 9, 42);
    env_.locale = LocaleInfo::English();
    backup_ = backups_.Write(BackupFileName, Compressible("backup", 300000));
    state_.BackupFolder = backups_.path() + kPathSeparator;
    state_.Plan.documents_folder = data_ / "DOCMAN";
  }

  // Runs the stage to its end; false when it ended the run.
  bool RunStage() {
    BackupCompression compression(state_);
    return RunStageToEnd(state_, [&] { return CompressBackup(compression); });
  }

  // The stored name of a file below the data folder: its full path less its drive (where
  // there are drive letters) and its leading separators, with "/" between folders.
  std::string Stored(const std::string& relative) {
    std::string name = data_ / relative;
    if (kDriveLetters && name.size() > 1 && name[1] == ':') name.erase(0, 2);
    name.erase(0, name.find_first_not_of(kPathSeparator));
    std::replace(name.begin(), name.end(), kPathSeparator, '/');
    return name;
  }

  TestEnv env_;
  CurrentFolder cwd_;
  TempFolder backups_;  // the folder the server writes the backup file into
  TempFolder data_;
  RunState state_;
  std::string backup_;
};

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
