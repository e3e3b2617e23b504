// Writing an archive straight onto a removable medium, in both builds: TestEnv plays the
// drive type, a small medium (each file opened anew is a blank one) and the prompt. The
// Linux build also writes onto a real small file system (zip_removable_posix_test.cpp).
#include <gtest/gtest.h>

#include "platform/path.h"
#include "platform/test_env.h"
#include "zip/zipper.h"
#include "zip_testing/outside_readers.h"
#include "zip_testing/removable_medium_cases.h"
#include "zip_testing/zip_test_support.h"

namespace orv {
namespace {

constexpr int64_t kMediumBytes = 256 * 1024;

class SmallMediumTest : public ::testing::Test {
 protected:
  SmallMediumTest() {
    env.removable = true;
    env.free_bytes = kMediumBytes;
    env.small_medium = TestEnv::SmallMedium{"ORV3BAK", kMediumBytes};
    archive = dir / "ORV3BAK.ZIP";
  }

  void Write(TZipper& zipper, const std::string& masks) {
    zipper.SetFileName(archive);
    zipper.SetBaseDirectory(dir / "src");
    zipper.AddMatchingFiles(masks, kAllAttributes);
    zipper.WriteArchive();
  }

  TestEnv env;
  TempFolder dir;
  std::string archive;
};

TEST_F(SmallMediumTest, ArchiveThatFitsIsMarkedAsOneMedium) {
  ExpectAnArchiveThatFitsIsMarkedAsOneMedium(
      env, dir, archive, [&](TZipper& zipper, const std::string& masks) { Write(zipper, masks); });
}

TEST_F(SmallMediumTest, CancelOnTheBlankMediumPromptAbortsTheWrite) {
  ExpectCancelOnTheBlankMediumPromptAbortsTheWrite(
      env, dir, [&](TZipper& zipper, const std::string& masks) { Write(zipper, masks); });
}

// Each full medium is taken out (its file kept aside) and a blank one put in: the set
// begins with the split signature, no medium holds more than it can, together they hold
// every byte of the stored file, and a set spread over several media is never rewritten.
TEST_F(SmallMediumTest, ArchiveGoesOnOntoFurtherMediaAsASplitSet) {
  const std::string big = RandomBytes(600 * 1024, 3);
  dir.Write(JoinPath("src", "big.bin"), big);
  dir.Write(JoinPath("src", "small.txt"), std::string(5000, 's'));
  std::vector<std::string> volumes;
  env.medium_prompt = [&](const std::string&, const std::string&) {
    std::string kept = dir / ("volume" + std::to_string(volumes.size() + 1));
    EXPECT_TRUE(env.RenameFile(archive, kept));
    volumes.push_back(kept);
    return true;
  };
  TZipper zipper;
  Write(zipper, "big.bin;small.txt");
  EXPECT_GE(env.medium_prompts, 2);
  ASSERT_EQ(volumes.size(), static_cast<size_t>(env.medium_prompts));
  volumes.push_back(archive);
  EXPECT_EQ(ReadAll(volumes[0]).substr(0, 4), std::string("PK\x07\x08", 4));
  std::string set;
  for (const std::string& volume : volumes) {
    const std::string bytes = ReadAll(volume);
    EXPECT_LE(static_cast<int64_t>(bytes.size()), kMediumBytes) << volume;
    set += bytes;
  }
  // Random bytes are stored, not deflated: they lie in the set as they are, across media.
  EXPECT_NE(set.find(big), std::string::npos);

  dir.Write(JoinPath("src", "late.txt"), "late");
  zipper.AddMatchingFiles("late.txt", kAllAttributes);
  EXPECT_THROW(zipper.WriteArchive(), EZipSpanOverwrite);
}

}  // namespace
}  // namespace orv
