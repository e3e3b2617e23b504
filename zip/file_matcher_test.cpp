/*
 * Tests the file matcher: wildcard matching of single names, sorting masks into plain, relative
 * and qualified kinds, splitting mask lists, and FindMatches over a temporary folder through
 * FindMatchesFixture. Expected paths are written with "/" and passed through Native, so the same
 * cases hold on either separator.
 */
#include "zip/file_matcher.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "platform/env.h"
#include "platform/test_env.h"
#include "zip/zip_test_fixtures.h"

namespace orv {
namespace {

// The path with every "/" turned into this system's separator.
std::string Native(std::string path) {
  for (char& c : path) {
    if (c == '/') c = kPathSeparator;
  }
  return path;
}

// "?" takes exactly one character and "*" any run, none included: "A**C" matches "ABC", "ORV?.FBK"
// fails because "?" cannot cover "BACKUP", and "*.*" matches "README", which has no dot.
TEST(FileMatcherTest, NameMatching) {
  struct Case {
    const char* name;
    const char* pattern;
    bool matches;
  } cases[] = {
      {"ORVBACKUP.FBK", "ORVBACKUP.FBK", true},
      {"ORVBACKUP.FBK", "*.FBK", true},
      {"ORVBACKUP.FBK", "ORV?ACKUP.FBK", true},
      {"ORVBACKUP.FBK", "ORV?.FBK", false},
      {"README", "*.*", true},
      {"README", "*", true},
      {"A.B.C", "*.C", true},
      {"A.B.C", "*.B", false},
      {"AB", "A*B*", true},
      {"ABAB", "*AB", true},
      {"", "", true},
      {"", "?", false},
      {"X", "", false},
      {"ABC", "A**C", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MatchesPattern(c.name, c.pattern), c.matches) << c.name << " ~ " << c.pattern;
}

TEST(FileMatcherTest, MaskKindsAndLists) {
  EXPECT_EQ(KindOfMask("ORVBackup.fbk"), MaskKind::kPlain);
  EXPECT_EQ(KindOfMask(Native("Sub/*.*")), MaskKind::kRelative);
  // Where there are drive letters, a path from the current drive's root is taken from the
  // base directory, whose drive it names.
  EXPECT_EQ(KindOfMask(Native("/data/DOCMAN/*.*")),
            kDriveLetters ? MaskKind::kRelative : MaskKind::kQualified);
  // Drive letters, drive-relative names and UNC shares are checked only on systems with drive
  // letters, where each names its own root and so counts as qualified.
  if (kDriveLetters) {
    const std::vector<std::pair<std::string, MaskKind>> windows = {
        {"D:\\Data\\DOCMAN\\*.*", MaskKind::kQualified},
        {"D:a.txt", MaskKind::kQualified},
        {"\\\\srv\\share\\DOCMAN\\a.pdf", MaskKind::kQualified},
        {"Sub/*.*", MaskKind::kRelative},
    };
    for (const auto& [mask, kind] : windows) EXPECT_EQ(KindOfMask(mask), kind) << mask;
  }
  EXPECT_TRUE(IsWildMask("a?.txt"));
  EXPECT_FALSE(IsWildMask("a.txt"));
  // Entries are split at ";" and trimmed of spaces, tabs and carriage returns, and blank entries
  // are dropped, so " ; " yields nothing.
  EXPECT_EQ(SplitMaskList(" a.txt ;\tb/*.*\r; ;c"),
            (std::vector<std::string>{"a.txt", "b/*.*", "c"}));
}

class FindMatchesTest : public FindMatchesFixture {};

TEST_F(FindMatchesTest, PlainNameIsFoundInEverySubfolderIgnoringCase) {
  dir.Write("ORVBackup.fbk", "1");
  dir.Write("Old/orvbackup.FBK", "2");
  dir.Write("Old/other.fbk", "3");
  // A plain name is looked for in the base folder and every subfolder with letter case ignored,
  // and the base folder's own match comes first; "Old/other.fbk" differs by name and stays out.
  EXPECT_EQ(Find("ORVBackup.fbk", 63, true),
            (std::vector<std::string>{"ORVBackup.fbk", Native("Old/orvbackup.FBK")}));
  EXPECT_EQ(Find(Native("Old/*.fbk"), 63, true),
            (std::vector<std::string>{Native("Old/orvbackup.FBK"), Native("Old/other.fbk")}));
  // A mask under a folder that does not exist gives an empty result rather than a failure.
  EXPECT_TRUE(Find(Native("missing/*.*"), 63, true).empty());
  EXPECT_TRUE(Find("nothing.txt", 63, true).empty());
}

}  // namespace
}  // namespace orv
