// Writing an archive straight onto a removable medium: a real small file system
// mounted over a test folder plays the medium, TestEnv the drive type and the prompt; 7z
// reads the set split over several media. Linux only (the mount, 7z).
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/path.h"
#include "platform/test_env.h"
#include "platform/test_mount.h"
#include "zip/zipper.h"
#include "zip_testing/outside_readers.h"
#include "zip_testing/removable_medium_cases.h"
#include "zip_testing/zip_test_support.h"

namespace orv {
namespace {

class RemovableDriveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    medium = dir / "medium";
    std::filesystem::create_directories(medium);
    std::string reason;
    mount = TestMount::Tmpfs(medium, 256 * 1024, &reason);
    if (!mount) GTEST_SKIP() << "cannot mount a small medium: " << reason;
    saved_cwd = env.CurrentDirectory();
    ASSERT_TRUE(env.ChangeCurrentFolder(medium));
    env.removable = true;
    archive = JoinPath(medium, "ORV3BAK.ZIP");
  }
  void TearDown() override {
    if (mount) env.ChangeCurrentFolder(saved_cwd);
  }

  void Write(TZipper& zipper, const std::string& masks) {
    zipper.SetFileName("ORV3BAK.ZIP");
    zipper.SetBaseDirectory(dir / "src");
    zipper.AddMatchingFiles(masks, kAllAttributes);
    zipper.WriteArchive();
  }

  TestEnv env;
  TempFolder dir;
  std::string medium, archive, saved_cwd;
  std::unique_ptr<TestMount> mount;
};

TEST_F(RemovableDriveTest, ArchiveThatFitsIsMarkedAsOneMedium) {
  ExpectAnArchiveThatFitsIsMarkedAsOneMedium(
      env, dir, archive, [&](TZipper& zipper, const std::string& masks) { Write(zipper, masks); });
}

TEST_F(RemovableDriveTest, CancelOnTheBlankMediumPromptAbortsTheWrite) {
  ExpectCancelOnTheBlankMediumPromptAbortsTheWrite(
      env, dir, [&](TZipper& zipper, const std::string& masks) { Write(zipper, masks); });
}

TEST_F(RemovableDriveTest, ArchiveGoesOnOntoFurtherMediaAsASplitSet) {
  std::string big = dir.Write("src/big.bin", RandomBytes(600 * 1024, 3));
  std::string small = dir.Write("src/small.txt", std::string(5000, 's'));
  std::filesystem::create_directories(dir / "volumes");
  std::vector<std::string> volumes;
  // OK: the full medium is taken out (its file kept aside) and a blank one put in.
  env.medium_prompt = [&](const std::string&, const std::string&) {
    std::string kept = dir / ("volumes/ORV3BAK.z0" + std::to_string(volumes.size() + 1));
    std::filesystem::copy_file(archive, kept);
    std::filesystem::remove(archive);
    volumes.push_back(kept);
    return true;
  };
  TZipper zipper;
  Write(zipper, "big.bin;small.txt");
  EXPECT_GE(env.medium_prompts, 2);
  ASSERT_EQ(volumes.size(), static_cast<size_t>(env.medium_prompts));
  EXPECT_EQ(ReadAll(volumes[0]).substr(0, 4), std::string("PK\x07\x08", 4));
  std::filesystem::copy_file(archive, dir / "volumes/ORV3BAK.zip");
  // Of the independent readers, 7z reads a set split over several files: it must test
  // the set and extract both files with their bytes.
  int code = -1;
  ASSERT_TRUE(env.RunProcess({"sh", "-c",
                              "cd '" + dir / "volumes" +
                                  "' && 7z t ORV3BAK.zip >test.log && 7z x -oout "
                                  "ORV3BAK.zip >extract.log"},
                             &code));
  EXPECT_EQ(code, 0) << ReadAll(dir / "volumes/test.log");
  EXPECT_TRUE(ReadAll(dir / "volumes/out/big.bin") == ReadAll(big));
  EXPECT_EQ(ReadAll(dir / "volumes/out/small.txt"), ReadAll(small));
  // A set spread over several media is never rewritten.
  dir.Write("src/late.txt", "late");
  zipper.AddMatchingFiles("late.txt", kAllAttributes);
  EXPECT_THROW(zipper.WriteArchive(), EZipSpanOverwrite);
}

}  // namespace
}  // namespace orv
