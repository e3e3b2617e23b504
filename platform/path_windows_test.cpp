// The path rules with Windows' syntax: "\" between folders, drive letters and UNC names.
#include <gtest/gtest.h>

#include "platform/path.h"

namespace orv {

TEST(PathWindowsTest, FolderAndNameParts) {
  EXPECT_EQ(FolderPartOf("C:\\Program Files\\ORV3\\ORV_RoveRurare_Console.exe"),
            "C:\\Program Files\\ORV3\\");
  EXPECT_EQ(FileNameOf("C:\\Program Files\\ORV3\\ORV_RoveRurare_Console.exe"),
            "ORV_RoveRurare_Console.exe");
  EXPECT_EQ(FolderPartOf("\\\\server\\share\\ORV3BAK.ZIP"), "\\\\server\\share\\");
  EXPECT_EQ(FolderPartOf("C:\\"), "C:\\");
  EXPECT_EQ(FolderPartOf("name"), "");
  EXPECT_EQ(FileNameOf("name"), "name");
  // A slash is no separator in the path rules.
  EXPECT_EQ(FolderPartOf("a/b"), "");
  EXPECT_EQ(FileNameOf("a/b"), "a/b");
}

TEST(PathWindowsTest, JoinKeepsOneSeparator) {
  EXPECT_EQ(JoinPath("C:\\a", "b"), "C:\\a\\b");
  EXPECT_EQ(JoinPath("C:\\a\\", "b"), "C:\\a\\b");
  EXPECT_EQ(JoinPath("", "b"), "b");
  EXPECT_EQ(WithTrailingSeparator("E:"), "E:\\");
  EXPECT_EQ(WithTrailingSeparator("E:\\"), "E:\\");
  EXPECT_EQ(WithTrailingSeparator("/a"), "/a\\");
}

TEST(PathWindowsTest, DriveLettersAndRootsAreAbsolute) {
  EXPECT_TRUE(IsAbsolutePath("C:\\data"));
  EXPECT_TRUE(IsAbsolutePath("z:\\"));
  EXPECT_TRUE(IsAbsolutePath("E:"));
  EXPECT_TRUE(IsAbsolutePath("\\\\server\\share"));
  EXPECT_TRUE(IsAbsolutePath("\\data"));
  EXPECT_FALSE(IsAbsolutePath("data\\C:"));
  EXPECT_FALSE(IsAbsolutePath("1:\\data"));
  EXPECT_FALSE(IsAbsolutePath(":\\data"));
  EXPECT_FALSE(IsAbsolutePath(""));
}

TEST(PathWindowsTest, PathFromAFolderKeepsAnAbsolutePath) {
  EXPECT_EQ(PathFrom("C:\\base", "sub\\a.txt"), "C:\\base\\sub\\a.txt");
  EXPECT_EQ(PathFrom("C:\\base\\", "a.txt"), "C:\\base\\a.txt");
  EXPECT_EQ(PathFrom("C:\\base", "D:\\other\\b.txt"), "D:\\other\\b.txt");
  EXPECT_EQ(PathFrom("C:\\base", "\\\\server\\share\\c.txt"), "\\\\server\\share\\c.txt");
  EXPECT_EQ(PathFrom("", "a.txt"), "a.txt");
}

TEST(PathWindowsTest, RootsAndHoldingFoldersOfDrivesSharesAndLongForms) {
  struct Case {
    const char* path;
    const char* root;
    const char* holding;
  };
  const Case cases[] = {
      {"C:\\ORV3\\ORV_RoveRurare_Console.exe", "C:\\", "C:\\ORV3"},
      {"C:\\ORV3", "C:\\", "C:\\"},
      {"C:\\ORV3\\", "C:\\", "C:\\ORV3"},
      {"C:\\", "C:\\", "C:\\"},
      {"d:", "d:\\", "d:\\"},
      {"\\\\server\\share\\ORV3\\a.zip", "\\\\server\\share\\", "\\\\server\\share\\ORV3"},
      {"\\\\server\\share\\ORV3", "\\\\server\\share\\", "\\\\server\\share\\"},
      {"\\\\server\\share", "\\\\server\\share\\", "\\\\server\\share\\"},
      {"\\\\?\\C:\\ORV3\\x", "\\\\?\\C:\\", "\\\\?\\C:\\ORV3"},
      {"\\\\?\\C:\\ORV3", "\\\\?\\C:\\", "\\\\?\\C:\\"},
      {"\\\\?\\UNC\\server\\share\\ORV3", "\\\\?\\UNC\\server\\share\\",
       "\\\\?\\UNC\\server\\share\\"},
      {"\\ORV3\\x", "\\", "\\ORV3"},
      {"ORV3\\x", "", "ORV3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(RootOf(c.path), c.root);
    EXPECT_EQ(HoldingFolder(c.path), c.holding);
  }
}

TEST(PathWindowsTest, ShareNamesAreTheUniversalOnes) {
  const struct {
    const char* path;
    bool share;
  } cases[] = {
      {"\\\\server\\share\\backups", true},
      {"\\\\server\\share", true},
      {"\\\\?\\UNC\\server\\share\\backups", true},
      {"\\\\?\\C:\\backups", false},
      {"\\\\.\\PhysicalDrive0", false},
      {"C:\\backups", false},
      {"E:", false},
      {"\\backups", false},
      {"backups", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(IsShareName(c.path), c.share);
  }
}

}  // namespace orv
