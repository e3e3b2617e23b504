#include "platform/text.h"

#include <gtest/gtest.h>

namespace orv {

TEST(TextTest, TrimRemovesBlanksAndControlCharacters) {
  EXPECT_EQ(TrimText(" \t 7 \r\n"), "7");
  EXPECT_EQ(TrimText("a b"), "a b");
  EXPECT_EQ(TrimText("   "), "");
  EXPECT_EQ(TrimText("\x01x\x1f"), "x");
}

TEST(TextTest, ListsSplitIntoTrimmedItems) {
  EXPECT_EQ(SplitList("PK_ID", ';'), (std::vector<std::string>{"PK_ID"}));
  EXPECT_EQ(SplitList(" A ;\tB\r;;; C;", ';'), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(SplitList(" ; ", ';'), std::vector<std::string>{});
  EXPECT_EQ(SplitList("", ';'), std::vector<std::string>{});
  EXPECT_EQ(SplitList("a,b;c", ','), (std::vector<std::string>{"a", "b;c"}));
}

TEST(TextTest, CaseChangesOnlyAsciiLetters) {
  EXPECT_EQ(UpperAscii("orv3bak_2024.zip"), "ORV3BAK_2024.ZIP");
  EXPECT_EQ(UpperAscii("\xC3\xA4-\xC3\x84 ~{`"), "\xC3\xA4-\xC3\x84 ~{`");
  EXPECT_EQ(LowerAscii('Q'), 'q');
  EXPECT_EQ(LowerAscii('q'), 'q');
  EXPECT_EQ(LowerAscii('@'), '@');
  EXPECT_EQ(LowerAscii('['), '[');
}

TEST(TextTest, SameTextIgnoresOnlyAsciiLetterCase) {
  EXPECT_TRUE(SameTextIgnoringCase("Backup Drive", "BACKUP drive"));
  EXPECT_TRUE(SameTextIgnoringCase("", ""));
  EXPECT_FALSE(SameTextIgnoringCase("FROM", "FRO"));
  EXPECT_FALSE(SameTextIgnoringCase("@", "`"));
  EXPECT_FALSE(SameTextIgnoringCase("\xC3\xA4", "\xC3\x84"));
}

TEST(TextTest, SystemReasonLosesTrailingBlanksLineBreaksAndPeriods) {
  EXPECT_EQ(TrimSystemReason("Access is denied.\r\n"), "Access is denied");
  EXPECT_EQ(TrimSystemReason("Permission denied"), "Permission denied");
  EXPECT_EQ(TrimSystemReason("Read-only file system. . \n"), "Read-only file system");
  EXPECT_EQ(TrimSystemReason("v1.2 is in use"), "v1.2 is in use");
}

TEST(TextTest, LineBreaksBecomeSingleSpaces) {
  EXPECT_EQ(OnOneLine("\rUnable to complete network request\r\nto host \"db1\".\n"),
            "Unable to complete network request to host \"db1\".");
  EXPECT_EQ(OnOneLine("one \r\ntwo\n\n\nthree"), "one two three");
  EXPECT_EQ(OnOneLine("a\tb"), "a\tb");
}

TEST(TextTest, ControlCharactersAreEscapedAndNothingElse) {
  EXPECT_EQ(EscapeControlCharacters("a\nb\r\t\x7F\x01"), "a\\x0Ab\\x0D\\x09\\x7F\\x01");
  EXPECT_EQ(EscapeControlCharacters("Caf\xC3\xA9 \\x0A.txt"), "Caf\xC3\xA9 \\x0A.txt");
}

}  // namespace orv
