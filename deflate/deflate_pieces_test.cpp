#include "deflate/deflate_pieces.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "crc32/crc32.h"
#include "deflate/independent_inflate.h"
#include "deflate/test_streams.h"
#include "platform/test_env.h"

namespace orv {
namespace {

constexpr size_t kPiece = kDeflatePieceSize;

// Records of a few words with a counter, and now and then random bytes: matches near
// and far, literals and stored stretches all reach the piece boundaries.
std::string Mixed(size_t size, uint32_t seed) {
  static const char* const kWords[] = {"invoice ", "customer ", "region ", "paid ", "order "};
  std::mt19937 random(seed);
  std::string s;
  while (s.size() < size) {
    if (random() % 200 == 0) {
      s += RandomBytes(100 + random() % 2000, random());
    } else {
      s += kWords[random() % 5] + std::to_string(random() % 5000) + "\n";
    }
  }
  s.resize(size);
  return s;
}

// A 300-byte random pattern repeated: every match runs as far as it may, so matches
// would run across every piece boundary if they were not cut there.
std::string Repeating(size_t size) {
  std::string pattern = RandomBytes(300, 77);
  std::string s;
  while (s.size() < size) s += pattern;
  s.resize(size);
  return s;
}

std::string DeflateWith(const std::string& input, int threads, uint32_t* crc) {
  StringStream source(input);
  StringStream target;
  *crc = DeflateInPieces(source, target, doNormal, threads);
  return target.data();
}

TEST(DeflatePiecesTest, RoundTripsAroundThePieceSizeAndGivesTheSameBytesForAnyThreadCount) {
  struct Case {
    const char* what;
    std::string input;
  };
  const Case cases[] = {
      {"empty", ""},
      {"one byte", "x"},
      {"a piece less one", Mixed(kPiece - 1, 1)},
      {"a piece", Mixed(kPiece, 2)},
      {"a piece and one", Mixed(kPiece + 1, 3)},
      {"a piece and two", Mixed(kPiece + 2, 4)},
      {"two pieces and a longest match", Mixed(2 * kPiece + 258, 5)},
      {"matches across the boundaries", Repeating(3 * kPiece - 5)},
      {"random", RandomBytes(2 * kPiece + 100, 6)},
  };
  TempFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    uint32_t crc = 0;
    std::string one = DeflateWith(c.input, 1, &crc);
    EXPECT_EQ(crc, Crc32(c.input.data(), c.input.size()));
    for (int threads : {2, 8}) {
      uint32_t other_crc = 0;
      EXPECT_TRUE(DeflateWith(c.input, threads, &other_crc) == one) << threads << " threads";
      EXPECT_EQ(other_crc, crc);
    }
    std::string inflated;
    InflateResult result = InflateBytes(folder.path(), one, &inflated);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_TRUE(inflated == c.input);
  }
}

// The second piece opens with the last 30000 bytes of the first, random bytes that
// only a match into the previous piece can shorten.
TEST(DeflatePiecesTest, EachPieceReachesBackIntoThePreviousOne) {
  std::string first = RandomBytes(kPiece, 8);
  std::string input = first + first.substr(kPiece - 30000);
  uint32_t crc = 0;
  std::string deflated = DeflateWith(input, 2, &crc);
  EXPECT_LT(deflated.size(), kPiece + 1000);
}

}  // namespace
}  // namespace orv
