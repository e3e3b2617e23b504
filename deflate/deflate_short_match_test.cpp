#include "deflate/deflate_short_match.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "deflate/deflate_matcher.h"

namespace orv {
namespace {

// A block that already holds count copies of the byte, as literals.
TDeflateBlock BlockOfLiterals(uint8_t byte, int count) {
  TDeflateBlock block;
  for (int i = 0; i < count; ++i) block.AddLiteral(byte);
  return block;
}

TEST(ShortMatchTest, AMatchOfThreePaysWhereItsLiteralsCostMore) {
  struct Case {
    const char* what;
    TDeflateBlock block;
    const char* bytes;
    uint32_t distance;
    bool pays;
  };
  // A block of 2000 letters 'e': another 'e' costs a fraction of a bit, a 'q' about 11.
  Case cases[] = {
      {"empty block, near", TDeflateBlock(), "abc", 1, true},
      {"empty block, 1 KiB back", TDeflateBlock(), "abc", 1024, true},
      {"empty block, 32 KiB back", TDeflateBlock(), "abc", 32768, false},
      {"cheap literals", BlockOfLiterals('e', 2000), "eee", 1, false},
      {"dear literals", BlockOfLiterals('e', 2000), "qqq", 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ShortMatchPays(c.block, reinterpret_cast<const uint8_t*>(c.bytes), c.distance),
              c.pays);
  }
}

// "xyz" comes again 40 bytes on, with no 4 bytes repeated: only the table of 3 bytes
// finds it, and only as far back as the limit allows.
TEST(ShortMatchTest, TheMatcherFindsAMatchOfThreeNoFurtherBackThanItsLimit) {
  std::string text = "xyz";
  for (int i = 0; i < 40 - 3; ++i) text += char('A' + i);
  text += "xyz!";
  std::vector<uint8_t> data(text.begin(), text.end());
  data.resize(data.size() + 16);  // the comparisons read a few bytes past the end
  const uint32_t second = 40;
  for (uint32_t near : {64u, 40u, 39u, 0u}) {
    SCOPED_TRACE(near);
    TDeflateMatcher matcher;
    matcher.SetNearDistance(near);
    // The near table keeps searched positions: the earlier ones are searched too, and
    // find nothing, since no 3 bytes repeat before the second "xyz".
    const TDeflateMatcher::TLimits limits = {16, 32, 8};
    uint32_t distance = 0;
    for (uint32_t p = 0; p < second; ++p) {
      EXPECT_EQ(
          matcher.InsertAndSearch(data.data(), p, uint32_t(text.size()), 0, limits, &distance), 0u);
    }
    uint32_t length =
        matcher.InsertAndSearch(data.data(), second, uint32_t(text.size()), 0, limits, &distance);
    if (near >= 40) {
      EXPECT_EQ(length, 3u);
      EXPECT_EQ(distance, 40u);
    } else {
      EXPECT_EQ(length, 0u);
    }
  }
}

}  // namespace
}  // namespace orv
