/*
 * Runs each character of one table through both field checks, so each row states what the time
 * field and the retention field each decide for it.
 */
#include "setup/typed_characters.h"

#include <gtest/gtest.h>

namespace orv {
namespace {

TEST(TypedCharactersTest, EachFieldTakesItsOwnCharacters) {
  const struct {
    char32_t typed;
    bool time;
    bool retention;
  } cases[] = {
      {U'0', true, true},   {U'9', true, true},   {U':', true, false},  {U'\b', true, true},
      {U'-', false, true},  {U'+', false, true},  {U'a', false, false}, {U' ', false, false},
      {U'.', false, false}, {U'\r', false, true}, {22, false, true},    {U'\u0663', false, false},
  };
  // U+0663 is refused by both checks because IsDigit covers only '0' to '9'. On failure the code
  // point is printed as a number.
  for (const auto& c : cases) {
    EXPECT_EQ(TimeFieldTakes(c.typed), c.time) << static_cast<uint32_t>(c.typed);
    EXPECT_EQ(RetentionFieldTakes(c.typed), c.retention) << static_cast<uint32_t>(c.typed);
  }
}

}  // namespace
}  // namespace orv
