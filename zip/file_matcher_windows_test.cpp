// The file search under Windows' name rules: names differ only in more than letter case,
// so a name written again in other letters is the same file, and "\" separates folders.
// Windows only.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace orv
