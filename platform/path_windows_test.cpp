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

}  // namespace orv
