#include "crc32/crc32.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "crc32/crc32_folding.h"
#include "crc32/crc32_tables.h"

namespace orv {
namespace {

// The definition of the zip format's CRC-32, one bit at a time.
uint32_t BitwiseCrc(const std::string& s) {
  uint32_t c = 0xFFFFFFFFu;
  for (unsigned char byte : s) {
    c ^= byte;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
  }
  return ~c;
}

TEST(Crc32Test, KnownValues) {
  struct Case {
    std::string text;
    uint32_t crc;
  };
  const Case cases[] = {
      {"", 0x00000000u},
      {"a", 0xE8B7BE43u},
      {"123456789", 0xCBF43926u},
      {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Crc32(c.text.data(), c.text.size()), c.crc) << c.text;
  }
}

TEST(Crc32Test, MatchesTheBitwiseDefinitionAtEveryLengthAndAlignment) {
  std::mt19937 random(5);
  std::string data(300, '\0');
  for (char& ch : data) ch = char(random());
  for (size_t start = 0; start < 9; ++start) {
    for (size_t length = 0; start + length <= data.size(); length += 7) {
      std::string piece = data.substr(start, length);
      ASSERT_EQ(Crc32(data.data() + start, length), BitwiseCrc(piece))
          << "start " << start << " length " << length;
    }
  }
}

TEST(Crc32Test, UpdatesInPiecesGiveTheWholeValue) {
  std::mt19937 random(9);
  std::string data(100000, '\0');
  for (char& ch : data) ch = char(random());
  uint32_t whole = Crc32(data.data(), data.size());
  EXPECT_EQ(whole, BitwiseCrc(data));
  uint32_t crc = 0;
  size_t at = 0;
  while (at < data.size()) {
    size_t n = std::min<size_t>(random() % 5000, data.size() - at);
    crc = Crc32Update(crc, data.data() + at, n);
    at += n;
  }
  EXPECT_EQ(crc, whole);
}

TEST(Crc32Test, CombinedPiecesGiveTheWholeValue) {
  std::mt19937 random(11);
  std::string data(70000, '\0');
  for (char& ch : data) ch = char(random());
  const uint32_t whole = BitwiseCrc(data);
  for (size_t split :
       {size_t(0), size_t(1), size_t(17), size_t(32768), size_t(69999), data.size()}) {
    uint32_t a = Crc32(data.data(), split);
    uint32_t b = Crc32(data.data() + split, data.size() - split);
    EXPECT_EQ(Crc32Combine(a, b, data.size() - split), whole) << "split " << split;
  }
}

TEST(Crc32Test, FoldingGivesTheTablesValueAtEveryLengthAlignmentAndStart) {
  if (!HasCarrylessMultiply()) GTEST_SKIP() << "no carry-less multiplication here";
  std::mt19937 random(13);
  std::string data(1 << 16, '\0');
  for (char& ch : data) ch = char(random());
  for (size_t start = 0; start < 16; ++start) {
    for (size_t length = kFoldMinimum; start + length <= 1200; ++length) {
      const uint32_t before = random();
      ASSERT_EQ(Crc32UpdateByFolding(before, data.data() + start, length),
                Crc32UpdateByTables(before, data.data() + start, length))
          << "start " << start << " length " << length << " before " << before;
    }
  }
  EXPECT_EQ(Crc32UpdateByFolding(0, data.data(), data.size()), BitwiseCrc(data));
}

}  // namespace
}  // namespace orv
