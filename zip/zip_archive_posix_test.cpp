// Opening and creating archives where paths are POSIX paths: the system's reasons and
// "/" in the settings' errors, a qualified mask (one that begins with "/") searched
// without the base directory, a base directory reached through a link, and an archive
// whose comment the zip tool wrote. Linux only.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/path.h"
#include "platform/test_env.h"
#include "zip/zip_archive.h"
#include "zip/zip_test_fixtures.h"
#include "zip/zipper.h"
#include "zip_testing/outside_readers.h"
#include "zip_testing/zip_test_support.h"

namespace orv {
namespace {

class ZipArchivePosixTest : public ZipArchiveFixture {};

TEST_F(ZipArchivePosixTest, ErrorsOfOpeningAndSettings) {
  dir.Write("junk.zip", "this is no zip file at all, not even close to one");
  dir.Write("half.zip", std::string("PK\x07\x08", 4) + "no end record here");
  TZipper zipper;
  ExpectArchiveError<EUnhandledArchiveType>([&] { zipper.SetFileName("new.txt"); }, 28,
                                            "Unhandled Archive Type");
  ExpectArchiveError<EUnhandledArchiveType>([&] { zipper.SetFileName("new.tar"); }, 28,
                                            "Unhandled Archive Type");
  ExpectArchiveError<EUnhandledArchiveType>([&] { zipper.SetFileName("junk.zip"); }, 28,
                                            "Unhandled Archive Type");
  ExpectArchiveError<EZipInvalid>([&] { zipper.SetFileName("half.zip"); }, 24,
                                  "Invalid file - not a zip file");
  EXPECT_EQ(zipper.Archive(), nullptr);
  EXPECT_FALSE(std::filesystem::exists(dir / "new.txt"));
  ExpectArchiveError<ENoArchive>([&] { zipper.AddMatchingFiles("*.*", kAllAttributes); }, 23,
                                 "Archive does not exist - Filename is blank");
  try {
    zipper.SetFileName("missing/ORV3BAK.ZIP");
    ADD_FAILURE() << "created in a missing folder";
  } catch (const EFCreateError& error) {
    EXPECT_STREQ(error.TypeName(), "EFCreateError");
    EXPECT_EQ(error.Message(), "Cannot create file \"" + dir / "missing/ORV3BAK.ZIP" +
                                   "\". No such file or directory");
  }

  zipper.SetFileName("ORV3BAK.ZIP");
  zipper.SetBaseDirectory(dir.path() + "/");
  EXPECT_EQ(zipper.BaseDirectory(), dir.path());
  ExpectArchiveError<ENoSuchDirectory>([&] { zipper.SetBaseDirectory(dir / "nowhere"); }, 15,
                                       "Directory does not exist");
  EXPECT_EQ(zipper.BaseDirectory(), dir.path());
  zipper.SetBaseDirectory("/");
  EXPECT_EQ(zipper.BaseDirectory(), "/");
  zipper.SetBaseDirectory("");
  EXPECT_EQ(zipper.BaseDirectory(), "");
}

TEST_F(ZipArchivePosixTest, ABaseDirectoryIsSearchedAsTheSystemResolvesIt) {
  dir.Write("real/a.txt", "a");
  dir.Write("real/sub/b.txt", "b");
  std::filesystem::create_directory_symlink(dir / "real", dir / "link");
  TZipper zipper;
  zipper.SetFileName("a.zip");
  zipper.SetBaseDirectory(dir / "link");
  zipper.AddMatchingFiles("*.txt;sub/*.txt", kAllAttributes);
  const std::string real = std::filesystem::canonical(dir / "real").string();
  std::vector<std::string> sources;
  for (const auto& item : zipper.Archive()->Items()) sources.push_back(item->SourcePath);
  EXPECT_EQ(sources, (std::vector<std::string>{real + "/a.txt", real + "/sub/b.txt"}));
  EXPECT_EQ(env.CurrentDirectory(), dir.path());
}

TEST_F(ZipArchivePosixTest, ArchiveWithCommentIsFoundByScanning) {
  std::string a = dir.Write("in/a.txt", "first file");
  MakeArchive("old.zip", "in/a.txt");
  int code = -1;
  ASSERT_TRUE(env.RunProcess(
      {"sh", "-c", "echo 'a comment long enough to need the backwards scan' | zip -q -z old.zip"},
      &code));
  ASSERT_EQ(code, 0);
  std::string b = dir.Write("in/b.txt", "second file");
  TZipper zipper;
  zipper.SetFileName("old.zip");
  ASSERT_EQ(zipper.Archive()->Items().size(), 1u);
  zipper.AddMatchingFiles("in/b.txt", kAllAttributes);
  zipper.SetFileName("");
  EXPECT_EQ(CheckWithReaders(dir / "old.zip", {{"in/a.txt", a}, {"in/b.txt", b}}), "");
}

}  // namespace
}  // namespace orv
