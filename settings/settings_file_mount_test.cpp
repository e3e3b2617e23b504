// The settings file on media that refuse the write: real mounts, which need Linux.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/env.h"
#include "platform/test_env.h"
#include "platform/test_mount.h"
#include "settings/settings_file.h"
#include "settings/settings_file_test_support.h"

namespace orv {
namespace {

// The file is written before the folder is mounted read-only, so the write under test meets an
// existing file on a medium that refuses changes.
TEST(SettingsFileTest, WriteOnReadOnlyMediumFailsAndKeepsTheOldFile) {
  TempFolder dir;
  const std::string old_contents = CrLf({"[Console Backup]", "Host=a", "Backup Number=4"});
  std::string path = dir.Write("ORV_ConsoleBackup.ini", old_contents);
  std::string reason;
  auto read_only = TestMount::ReadOnly(dir.path(), &reason);
  // When the mount cannot be made, the test is skipped with the given reason instead of failing.
  if (!read_only) GTEST_SKIP() << "cannot mount a read-only folder: " << reason;
  SettingsFile settings(path);
  ExpectUnwritable(settings);
  EXPECT_EQ(FileContents(path), old_contents);
  // Reading still works on the read-only medium and still finds the old number 4.
  EXPECT_EQ(settings.ReadNumber(kTestSection, "Backup Number", 0), 4);
}

TEST(SettingsFileTest, WriteOnFullDiskFailsAndKeepsTheOldFile) {
  TempFolder dir;
  std::string reason;
  auto volume = TestMount::Tmpfs(dir.path(), 64 * 1024, &reason);
  if (!volume) GTEST_SKIP() << "cannot mount a small volume: " << reason;
  // The old file takes 40 KiB of the 64 KiB volume, so no complete second copy fits.
  const std::string old_contents =
      CrLf({"[Console Backup]", "Host=a", "Data Path=" + std::string(40 * 1024, 'p')});
  std::string path = dir.Write("ORV_ConsoleBackup.ini", old_contents);
  // Checks that the old file itself fit on the small volume; otherwise the failed write below
  // would prove nothing.
  ASSERT_EQ(FileContents(path), old_contents);
  SettingsFile settings(path);
  ExpectUnwritable(settings);
  EXPECT_EQ(FileContents(path), old_contents);
  std::vector<FileInfo> entries;
  ASSERT_TRUE(Env::Default()->ListDirectory(dir.path(), &entries));
  // Only the settings file may remain: the partial temporary copy that ran out of space must have
  // been removed.
  EXPECT_EQ(entries.size(), 1u) << "the failed temporary file is removed";
}

}  // namespace
}  // namespace orv
