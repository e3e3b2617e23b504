// The file search under Windows' name rules: names differ only in more than letter case,
// so a name written again in other letters is the same file, "\" separates folders, and
// a name that begins with "." is an ordinary name, hidden only by its attribute.
// Windows only.
#include <gtest/gtest.h>

#include "platform/env.h"
#include "platform/test_env.h"
#include "zip/file_matcher.h"

namespace orv {
namespace {

TEST(FindMatchesWindowsTest, ANameInOtherLettersIsTheSameFileAndAMaskTakesAnyCase) {
  TestEnv env;
  TempFolder dir;
  dir.Write("Tree\\Report.TXT", "first");
  dir.Write("TREE\\report.txt", "second");
  EXPECT_EQ(EntryNames(dir.path()), std::vector<std::string>{"Tree"});
  EXPECT_EQ(EntryNames(dir / "tree"), std::vector<std::string>{"Report.TXT"});

  std::vector<FoundEntry> found;
  std::vector<LeftOutEntry> left;
  FindMatches(dir.path(), dir / "tree\\*.Txt", 63, true, &found, &left);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].match, dir / "tree\\Report.TXT") << "the name as the folder lists it";
  EXPECT_TRUE(left.empty());
  EXPECT_EQ(FileContents(found[0].match), "second");

  found.clear();
  FindMatches(dir.path(), "REPORT.txt", 63, true, &found, &left);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].match, "Tree\\Report.TXT");
  EXPECT_EQ(StoredNameOf(found[0].match, soRecurse), "Tree/Report.TXT");
}

TEST(FindMatchesWindowsTest, OwnMatchesFirstThenSubfoldersDepthFirstInUpperCaseOrder) {
  TestEnv env;
  TempFolder dir;
  dir.Write("DOCMAN\\b.doc", "b");
  dir.Write("DOCMAN\\Letters\\a.pdf", "a");
  dir.Write("DOCMAN\\Letters\\Deep\\z.txt", "z");
  dir.Write("DOCMAN\\.index", "i");
  dir.Write("DOCMAN\\about.txt", "x");
  ASSERT_TRUE(Env::Default()->MakeFolder(dir / "DOCMAN\\Empty"));
  const std::string root = dir / "DOCMAN\\";
  auto find = [&](uint32_t attributes, bool recurse) {
    std::vector<FoundEntry> found;
    std::vector<LeftOutEntry> left;
    FindMatches(dir.path(), root + "*.*", attributes, recurse, &found, &left);
    EXPECT_TRUE(left.empty());
    std::vector<std::string> matches;
    for (const FoundEntry& entry : found) matches.push_back(entry.match);
    return matches;
  };
  EXPECT_EQ(find(63, true),
            (std::vector<std::string>{root + ".index", root + "about.txt", root + "b.doc",
                                      root + "Empty\\", root + "Letters\\", root + "Letters\\a.pdf",
                                      root + "Letters\\Deep\\", root + "Letters\\Deep\\z.txt"}));
  // Without the folder bit folders are not listed, but they are still searched; ".index"
  // has no hidden attribute and is listed.
  EXPECT_EQ(find(0x21, true),
            (std::vector<std::string>{root + ".index", root + "about.txt", root + "b.doc",
                                      root + "Letters\\a.pdf", root + "Letters\\Deep\\z.txt"}));
  EXPECT_EQ(find(63, false),
            (std::vector<std::string>{root + ".index", root + "about.txt", root + "b.doc",
                                      root + "Empty\\", root + "Letters\\"}));
}

}  // namespace
}  // namespace orv
