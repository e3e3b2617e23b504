#include "platform/mount_points.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/env.h"
#include "platform/test_env.h"
#include "platform/test_mount.h"

namespace orv {
namespace {

TEST(MountPointsTest, TheTablesAreReadAsTheSystemWritesThem) {
  EXPECT_EQ(FstabMountPoints("# <file system> <mount point> <type>\n"
                             "UUID=1 / ext4 errors=remount-ro 0 1\n"
                             "UUID=2 none swap sw 0 0\n"
                             "  LABEL=usb\t/mnt/usb  ext4 noauto,nofail 0 2\n"
                             "//nas/share /mnt/nas\\040share/ cifs credentials=/x 0 0\n"
                             "/dev/sdb1 /srv/swapfile swap defaults 0 0\n"
                             "broken-line\n"),
            (std::vector<std::string>{"/mnt/usb", "/mnt/nas share"}));
  EXPECT_EQ(MountedPoints("22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
                          "40 22 0:35 / /mnt/nas\\040share rw - cifs //nas/share rw\n"),
            (std::vector<std::string>{"/", "/mnt/nas share"}));
}

TEST(MountPointsTest, ADestinationOnAVolumeThatIsNotMountedIsFound) {
  const std::vector<std::string> table = {"/mnt/usb", "/mnt/nas share", "/srv"};
  const std::vector<std::string> mounted = {"/", "/srv", "/media/alice/disk",
                                            "/run/media/bob/stick"};
  const struct {
    std::string path;
    std::string unmounted;
  } cases[] = {
      {"/mnt/usb", "/mnt/usb"},
      {"/mnt/usb/", "/mnt/usb"},
      {"/mnt/usb/backups/orv", "/mnt/usb"},
      {"/mnt/nas share/orv", "/mnt/nas share"},
      {"/mnt/usb2/orv", ""},  // a sibling whose name begins alike
      {"/mnt", ""},
      {"/srv/backup", ""},  // mounted
      {"/media/usb", "/media/usb"},
      {"/media/usb/orv", "/media/usb"},
      {"/media/alice/disk/orv", ""},  // a medium mounted in a user's folder
      {"/media/alice/other", "/media/alice"},
      {"/media", ""},
      {"/run/media/bob/stick/orv", ""},
      {"/run/media/bob/other/orv", "/run/media/bob/other"},
      {"/run/media/bob", "/run/media/bob"},
      {"/var/backups", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(UnmountedMountPointOf(c.path, table, mounted), c.unmounted) << c.path;
  }
}

// A real folder named in a table as a mount point: empty while nothing is mounted on it,
// and in place once a file system is, whether named directly or through a link.
TEST(MountPointsTest, ARealMountPointCountsOnlyWhileSomethingIsMountedOnIt) {
  TempFolder dir;
  const std::string point = dir / "usb disk";
  ASSERT_TRUE(Env::Default()->MakeFolder(point));
  ASSERT_TRUE(Env::Default()->MakeFolder(point + "/orv"));
  const std::string fstab =
      dir.Write("fstab", "LABEL=usb " + dir.path() + "/usb\\040disk ext4 noauto 0 2\n");
  const std::string link = dir / "link";
  std::filesystem::create_symlink(point + "/orv", link);
  EXPECT_EQ(UnmountedMountPointFromTable(point, fstab), point);
  EXPECT_EQ(UnmountedMountPointFromTable(point + "/orv", fstab), point);
  EXPECT_EQ(UnmountedMountPointFromTable(link, fstab), point);
  std::string reason;
  std::unique_ptr<TestMount> mount = TestMount::Tmpfs(point, 1 << 20, &reason);
  if (!mount) GTEST_SKIP() << "cannot mount: " << reason;
  EXPECT_EQ(UnmountedMountPointFromTable(point, fstab), "");
  EXPECT_EQ(UnmountedMountPointFromTable(link, fstab), "");
  mount.reset();
  EXPECT_EQ(UnmountedMountPointFromTable(point + "/orv", fstab), point);
}

}  // namespace
}  // namespace orv
