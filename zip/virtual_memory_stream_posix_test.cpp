// The staging buffer on real mounts of its own: a swap file on a volume that fills up or
// on a read-only medium. Linux only (the mounts need root and Linux).
#include <gtest/gtest.h>

#include "platform/path.h"
#include "platform/test_env.h"
#include "platform/test_mount.h"
#include "zip/virtual_memory_stream.h"
#include "zip/zip_errors.h"
#include "zip/zip_test_fixtures.h"

namespace orv {
namespace {

TEST(VirtualMemoryStreamTest, AFailedWriteKeepsTheBytesBeforeItAndTheStreamGoesOnFromThem) {
  // Before the failure: bytes in memory alone, or partly in the swap file already. The
  // swap file lies on a volume of 16 MiB, which the failing write fills; cutting the
  // stream back frees it again.
  for (int64_t before : {3 * kMiB, 10 * kMiB + 100}) {
    SCOPED_TRACE(before);
    TempFolder swap;
    std::string reason;
    auto volume = TestMount::Tmpfs(swap.path(), 16 * kMiB, &reason);
    if (!volume) GTEST_SKIP() << "cannot mount a small volume: " << reason;
    TVirtualMemoryStream stream;
    stream.SetSwapFolder(swap.path());
    const std::string kept = Pattern(before, 2);
    WriteInChunks(stream, kept, 1 * kMiB);
    EXPECT_THROW(WriteInChunks(stream, Pattern(24 * kMiB, 3), 1 * kMiB), EVMSWriteFail);
    stream.SetSize(before);
    const std::string after = Pattern(14 * kMiB - before, 4);
    WriteInChunks(stream, after, 1 * kMiB);
    stream.Seek(0);
    EXPECT_TRUE(ReadInChunks(stream, 1 * kMiB) == kept + after);
  }
}

TEST(VirtualMemoryStreamTest, SwapFileOnAFullVolumeFailsToWriteAndIsDeleted) {
  TempFolder swap;
  std::string reason;
  auto volume = TestMount::Tmpfs(swap.path(), 64 * 1024, &reason);
  if (!volume) GTEST_SKIP() << "cannot mount a small volume: " << reason;
  {
    TVirtualMemoryStream stream;
    stream.SetSwapFolder(swap.path());
    try {
      WriteInChunks(stream, Pattern(9 * kMiB), 1 * kMiB);
      ADD_FAILURE() << "no error";
    } catch (const EVMSWriteFail& e) {
      EXPECT_EQ(e.Code(), 105);
      EXPECT_EQ(e.Message(),
                "VMS: Failed to write 4096 bytes to swap file " + stream.SwapFileName());
      EXPECT_EQ(FilesIn(swap.path()).size(), 1u);
    }
  }
  EXPECT_TRUE(FilesIn(swap.path()).empty());
}

TEST(VirtualMemoryStreamTest, SwapFolderOnAReadOnlyMediumCannotTakeTheSwapFile) {
  TempFolder swap;
  std::string reason;
  auto read_only = TestMount::ReadOnly(swap.path(), &reason);
  if (!read_only) GTEST_SKIP() << "cannot mount a read-only folder: " << reason;
  TVirtualMemoryStream stream;
  stream.SetSwapFolder(swap.path());
  try {
    WriteInChunks(stream, Pattern(9 * kMiB), 1 * kMiB);
    ADD_FAILURE() << "no error";
  } catch (const EVMSErrorOpenSwap& e) {
    EXPECT_EQ(e.Code(), 102);
    EXPECT_EQ(e.Message(), "VMS: Cannot open swap file " + swap.path() + "/VMS*.tmp");
  }
  EXPECT_EQ(stream.SwapFileName(), "");
  EXPECT_TRUE(FilesIn(swap.path()).empty());
}

// What the swap file becomes when it is published is its owner's alone, as every file
// the run makes is.
TEST(VirtualMemoryStreamTest, APublishedSwapFileIsItsOwnersAlone) {
  TempFolder folder;
  const std::string target = JoinPath(folder.path(), "ORV3BAK.ZIP");
  ASSERT_TRUE(Env::Default()->WriteFileAtomic(target, "earlier"));
  TVirtualMemoryStream stream;
  stream.SetSwapFolder(folder.path());
  WriteInChunks(stream, Pattern(10 * kMiB + 123, 5), 1 * kMiB);
  ASSERT_NE(stream.SwapFileName(), "");
  ASSERT_TRUE(stream.PublishAs(target));
  FileInfo info;
  ASSERT_TRUE(Env::Default()->GetFileInfo(target, &info));
  EXPECT_EQ(info.permissions, 0600u);
}

}  // namespace
}  // namespace orv
