/*
 * Checks ParseWholeNumber against a table of texts. Leading blanks, a sign and leading zeros are
 * accepted. Trailing blanks, empty or sign-only text, decimals, hex, words and values past the
 * signed 32-bit range give no value.
 */
#include "setup/text_rules.h"

#include <gtest/gtest.h>

namespace orv {
namespace {

TEST(TextRulesTest, WholeNumbersInTheSigned32BitRange) {
  struct Case {
    const char* text;
    std::optional<int32_t> value;
  } cases[] = {
      {"7", 7},
      {"  7", 7},
      {"+7", 7},
      {"-3", -3},
      {"02", 2},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"2147483648", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"7 ", std::nullopt},
      {"", std::nullopt},
      {"-", std::nullopt},
      {"1.5", std::nullopt},
      {"0x1F", std::nullopt},
      {"seven", std::nullopt},
  };
  // Streaming the text names the failing row in the test output.
  for (const Case& c : cases) EXPECT_EQ(ParseWholeNumber(c.text), c.value) << c.text;
}

}  // namespace
}  // namespace orv
