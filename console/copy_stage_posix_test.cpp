// The copy stage where Linux decides: a destination on a real small volume, a read-only
// file under the archive's name, and a destination that an unprivileged account owns and
// plants links and files in for real. Linux only (the mount, modes, the attacker).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <optional>

#include "console/copy_stage.h"
#include "console/stage_test_fixtures.h"
#include "console/test_support_posix.h"
#include "platform/env.h"
#include "platform/format_stamp.h"
#include "platform/path.h"
#include "platform/test_mount.h"
#include "zip_testing/tool_archive.h"

namespace orv {
namespace {

using Days = std::chrono::duration<int64_t, std::ratio<86400>>;

class CopyStagePosixTest : public CopyStageFixture {};

// A real small volume: the free-space figure comes from the file system itself.
TEST_F(CopyStagePosixTest, ADestinationOnASmallVolumeIsShortOfSpace) {
  std::string reason;
  std::unique_ptr<TestMount> mount = TestMount::Tmpfs(destination_.path(), 1 << 20, &reason);
  if (!mount) GTEST_SKIP() << "cannot mount a tmpfs: " << reason;
  archive_ = std::string(2 << 20, 'z');
  cwd_.folder().Write(ArchiveName, archive_);
  env_.network.reset();
  int64_t free_bytes = 0;
  ASSERT_TRUE(Env::Default()->FreeBytes(destination_.path(), &free_bytes));
  ASSERT_GT(free_bytes, 0);

  EXPECT_FALSE(RunStage());

  EXPECT_FALSE(state_.DestinationIsNetwork);
  EXPECT_NE(env_.console.find("Disk Free Space = \t" + std::to_string(free_bytes) + "\r\n"),
            std::string::npos);
  EXPECT_NE(env_.console.find("*** Backup size:      2.0 MB\r\n*** Drive Space: " +
                              FormatMegabytes(free_bytes) + " MB\r\n"),
            std::string::npos)
      << env_.console;
  EXPECT_EQ(SavedLog().back(), "### Abnormal Termination. Insufficient target drive space.");
  EXPECT_EQ(EntryNames(destination_.path()), std::vector<std::string>{});
}

// A read-only file of the destination name can be neither deleted nor replaced: the copy
// fails as when its replacement is refused (copy_stage_test.cpp).
TEST_F(CopyStagePosixTest, AReadOnlyDestinationFileCannotBeReplaced) {
  {
    SCOPED_TRACE("read-only");
    TempFolder destination;
    const std::string path = destination.Write("ORV3BAK.ZIP", "kept");
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    ExpectTheCopyFailsAndTheFileStays(destination, path);
  }
}

// The owner and permission bits of a path, looked at without following a final link.
struct Stat {
  bool regular = false;
  uid_t owner = 0;
  mode_t mode = 0;
};
Stat StatOf(const std::string& path) {
  struct stat st = {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return {S_ISREG(st.st_mode), st.st_uid, st.st_mode & 07777};
}

// Links planted by an unprivileged account in a destination it owns: one under the old
// fixed name of the partial copy that leads nowhere, one under the archive's name that
// leads to a file outside, one under an old dated archive's name. Root creates nothing
// outside, the archive is a regular file of root's that nobody else can read, and the
// files the links lead to stay as they were.
TEST_F(CopyStagePosixTest, PlantedLinksInTheDestinationMakeRootWriteNothingOutsideIt) {
  for (const char* mode : {"Numbered", "Dated"}) {
    SCOPED_TRACE(mode);
    AttackerFolder destination;
    OpenTempFolder outside;
    const std::string passwd_copy = outside.Write("passwd-copy", "root:x:0:0:root:/root\n");
    state_ = RunState();
    state_.Plan.destination = destination.path();
    state_.Plan.naming = PlannedNaming(mode, std::to_string(7));
    const std::string target =
        std::string(mode) == "Dated" ? "ORV3BAK_20240305_1405.ZIP" : "ORV3BAK1.ZIP";
    const std::string old_archive = "ORV3BAK_20000101_0000.ZIP";
    ASSERT_EQ(AsNobody("cd " + Quoted(destination.path()) + " && ln -s " +
                       Quoted(outside / "created-by-root") + " .ORV3BAK-copy.tmp && ln -s " +
                       Quoted(passwd_copy) + " " + target + " && ln -s " + Quoted(passwd_copy) +
                       " " + old_archive + " && touch -h -d 2000-01-01 " + old_archive),
              0);

    ASSERT_TRUE(RunStage()) << env_.console;

    EXPECT_EQ(EntryNames(outside.path()), std::vector<std::string>{"passwd-copy"});
    EXPECT_EQ(FileContents(passwd_copy), "root:x:0:0:root:/root\n");
    const Stat archive = StatOf(destination / target);
    EXPECT_TRUE(archive.regular);
    EXPECT_EQ(archive.owner, 0u);
    EXPECT_EQ(archive.mode, 0600u);
    EXPECT_EQ(FileContents(destination / target), archive_);
    std::vector<std::string> names = EntryNames(destination.path());
    std::sort(names.begin(), names.end());
    std::vector<std::string> expected = {".ORV3BAK-copy.tmp", target, old_archive};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected) << "the planted links stay as they are, and no partial copy is left";
    EXPECT_EQ(AsNobody("cat " + Quoted(destination / target) + " >/dev/null 2>&1"), 1)
        << "nobody cannot read the archive";
  }
}

// After the copy was verified, and before it takes the previous archive's place, the
// owner of the destination swaps it for a link to a file outside, or for a file of its
// own. The run does not take that for a backup, the previous archive stays as it was,
// and root writes nothing through the link.
TEST_F(CopyStagePosixTest, AFileSwappedInAfterTheVerificationIsNoBackup) {
  struct Case {
    const char* what;
    const char* swap;  // shell commands run as nobody, with $from the partial copy
  } cases[] = {
      {"a link to a file outside", "mv \"$from\" \"$from.kept\" && ln -s \"$outside\" \"$from\""},
      {"a file of the attacker's", "mv \"$from\" \"$from.kept\" && echo forged > \"$from\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AttackerFolder destination;
    OpenTempFolder outside;
    const std::string passwd_copy = outside.Write("passwd-copy", "root:x:0:0\n");
    const std::string path = destination / "ORV3BAK1.ZIP";
    // The last good archive, root's, that the run must not lose.
    Env::Default()->WriteFileAtomic(path, "the last good archive");
    state_ = RunState();
    state_.Plan.destination = destination.path();
    state_.Plan.naming = PlannedNaming("Numbered", std::to_string(3));
    env_.before_rename = [&](const std::string& from, const std::string& to) {
      if (to != path) return;
      EXPECT_EQ(
          AsNobody("from=" + Quoted(from) + " outside=" + Quoted(passwd_copy) + "; " + c.swap), 0);
    };

    EXPECT_FALSE(RunStage());

    EXPECT_TRUE(state_.FailureFlag);
    EXPECT_EQ(FileContents(path), "the last good archive");
    EXPECT_EQ(FileContents(passwd_copy), "root:x:0:0\n");
    EXPECT_EQ(EntryNames(outside.path()), std::vector<std::string>{"passwd-copy"});
    const std::vector<std::string> log = SavedLog();
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(log.end() - 3, log.end()),
              (std::vector<std::string>{
                  "### Copy failed: another file stands under the name in its place.",
                  "### Could not copy ORV3BAK.ZIP to " + path + ". ",
                  "### Abnormal Termination. Copy to " + path + " failed."}));
  }
}

}  // namespace
}  // namespace orv
