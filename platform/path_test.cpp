#include "platform/path.h"

#include <gtest/gtest.h>

namespace orv {

TEST(PathTest, FolderAndNameParts) {
  EXPECT_EQ(FolderPartOf("/opt/orv3/ORV_RoveRurare_Console"), "/opt/orv3/");
  EXPECT_EQ(FileNameOf("/opt/orv3/ORV_RoveRurare_Console"), "ORV_RoveRurare_Console");
  EXPECT_EQ(FolderPartOf("name"), "");
  EXPECT_EQ(FileNameOf("name"), "name");
  EXPECT_EQ(FolderPartOf("/"), "/");
}

TEST(PathTest, JoinKeepsOneSeparator) {
  EXPECT_EQ(JoinPath("/a", "b"), "/a/b");
  EXPECT_EQ(JoinPath("/a/", "b"), "/a/b");
  EXPECT_EQ(JoinPath("", "b"), "b");
  EXPECT_EQ(WithTrailingSeparator("/a"), "/a/");
  EXPECT_EQ(WithTrailingSeparator("/a/"), "/a/");
}

TEST(PathTest, OnlyARootedPathIsAbsolute) {
  EXPECT_TRUE(IsAbsolutePath("/etc"));
  EXPECT_FALSE(IsAbsolutePath("etc"));
  EXPECT_FALSE(IsAbsolutePath("C:\\data"));
  EXPECT_FALSE(IsAbsolutePath("C:"));
  EXPECT_FALSE(IsAbsolutePath(""));
  EXPECT_EQ(PathFrom("/base", "C:data"), "/base/C:data");
}

TEST(PathTest, PathFromAFolderKeepsAnAbsolutePath) {
  EXPECT_EQ(PathFrom("/base", "sub/a.txt"), "/base/sub/a.txt");
  EXPECT_EQ(PathFrom("/base/", "a.txt"), "/base/a.txt");
  EXPECT_EQ(PathFrom("/base", "/etc/hostname"), "/etc/hostname");
  EXPECT_EQ(PathFrom("", "a.txt"), "a.txt");
}

TEST(PathTest, TheRootIsTheSlashAndTheWalkUpwardsEndsThere) {
  EXPECT_EQ(RootOf("/opt/orv3"), "/");
  EXPECT_EQ(RootOf("C:\\ORV3"), "");
  EXPECT_EQ(HoldingFolder("/opt/orv3/ORV_RoveRurare_Console"), "/opt/orv3");
  EXPECT_EQ(HoldingFolder("/opt/orv3/"), "/opt/orv3");
  EXPECT_EQ(HoldingFolder("/opt"), "/");
  EXPECT_EQ(HoldingFolder("/"), "/");
  EXPECT_FALSE(IsShareName("//server/share"));
  EXPECT_FALSE(IsShareName("\\\\server\\share"));
}

}  // namespace orv
