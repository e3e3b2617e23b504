/*
 * Tests network detection over a table of magic numbers and type names, the parsing of a
 * mountinfo-format table, and, when a memory file system can be mounted, the live table of the
 * process. The last test skips itself when the mount cannot be made.
 */
#include "platform/file_system_kind.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include "platform/test_env.h"
#include "platform/test_mount.h"

namespace orv {
namespace {

TEST(FileSystemKindTest, NetworkKinds) {
  // The FUSE magic: its cases show that only the type "fuseblk" counts as local, while every other
  // type, the empty one included, counts as network.
  constexpr uint64_t kFuse = 0x65735546;
  struct Case {
    uint64_t magic;
    const char* type;
    bool network;
  } cases[] = {
      {0x6969, "nfs4", true},       {0xFF534D42, "cifs", true},   {0xFE534D42, "smb3", true},
      {0x01021997, "9p", true},     {0x00C36400, "ceph", true},   {kFuse, "fuse.sshfs", true},
      {kFuse, "fuse.rclone", true}, {kFuse, "fuse", true},        {kFuse, "", true},
      {kFuse, "fuseblk", false},    {0xEF53, "ext4", false},      {0x01021994, "tmpfs", false},
      {0x9123683E, "btrfs", false}, {0x58465342, "xfs", false},   {0x4D44, "vfat", false},
      {0x2011BAB0, "exfat", false}, {0x5346544E, "ntfs3", false}, {0x794C7630, "overlay", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsNetworkFileSystem(c.magic, c.type), c.network) << c.type;
}

TEST(FileSystemKindTest, MountTypeIsFoundByDevice) {
  const char* table =
      "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
      "40 22 0:45 / /media/usb rw,nosuid master:7 shared:9 - fuseblk /dev/sdb1 rw,user_id=0\n"
      "41 22 0:46 / /mnt/remote rw - fuse.sshfs host:/ rw\n";
  EXPECT_EQ(MountTypeOf(table, 8, 1), "ext4");
  // This line has two optional fields before "-", and the type is still the field right after it.
  EXPECT_EQ(MountTypeOf(table, 0, 45), "fuseblk");
  EXPECT_EQ(MountTypeOf(table, 0, 46), "fuse.sshfs");
  // A device number absent from the table and an empty table both give an empty string.
  EXPECT_EQ(MountTypeOf(table, 0, 4), "");
  EXPECT_EQ(MountTypeOf("", 8, 1), "");
}

// The system's own mount table names a fresh memory file system by its device.
TEST(FileSystemKindTest, RealMountTableGivesTheTypeOfAMount) {
  TempFolder dir;
  std::string reason;
  auto mount = TestMount::Tmpfs(dir.path(), 1 << 20, &reason);
  // When the mount cannot be made, the test is skipped with the reason instead of failing.
  if (!mount) GTEST_SKIP() << "cannot mount: " << reason;
  struct stat st;
  ASSERT_EQ(::stat(dir.path().c_str(), &st), 0);
  // The device number from stat of the mounted folder selects that mount's line in the live table.
  EXPECT_EQ(MountTypeOf(FileContents("/proc/self/mountinfo"), major(st.st_dev), minor(st.st_dev)),
            "tmpfs");
  // Also checks that Env::Default judges this memory mount to be local.
  EXPECT_FALSE(Env::Default()->IsNetworkPath(dir.path()));
}

}  // namespace
}  // namespace orv
