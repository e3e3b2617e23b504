#include "deflate/deflate_huffman.h"

#include <gtest/gtest.h>

#include <functional>
#include <queue>
#include <random>
#include <vector>

namespace orv::deflate {
namespace {

std::vector<uint8_t> Lengths(const std::vector<uint32_t>& freq, int limit) {
  std::vector<uint8_t> lengths(freq.size(), 99);
  BuildCodeLengths(freq.data(), int(freq.size()), limit, lengths.data());
  return lengths;
}

uint64_t Cost(const std::vector<uint32_t>& freq, const std::vector<uint8_t>& lengths) {
  uint64_t bits = 0;
  for (size_t s = 0; s < freq.size(); ++s) bits += uint64_t(freq[s]) * lengths[s];
  return bits;
}

// Kraft sum scaled by 2^15: exactly 2^15 for a complete prefix code.
uint64_t KraftSum(const std::vector<uint8_t>& lengths) {
  uint64_t sum = 0;
  for (uint8_t l : lengths) {
    if (l != 0) sum += 1ull << (15 - l);
  }
  return sum;
}

// The cost of an unlimited Huffman code, built by repeatedly joining the two lightest
// trees; *depth gets the length of its longest code.
uint64_t HuffmanCost(const std::vector<uint32_t>& freq, int* depth) {
  using Tree = std::pair<uint64_t, int>;  // weight, depth
  std::priority_queue<Tree, std::vector<Tree>, std::greater<>> heap;
  for (uint32_t f : freq) {
    if (f != 0) heap.push({f, 0});
  }
  uint64_t cost = 0;
  while (heap.size() > 1) {
    Tree a = heap.top();
    heap.pop();
    Tree b = heap.top();
    heap.pop();
    cost += a.first + b.first;
    heap.push({a.first + b.first, std::max(a.second, b.second) + 1});
  }
  *depth = heap.top().second;
  return cost;
}

// The least cost of any complete code whose lengths do not exceed limit, by trying them all.
uint64_t BruteForceCost(const std::vector<uint32_t>& freq, int limit) {
  std::vector<uint8_t> lengths(freq.size(), 1);
  uint64_t best = UINT64_MAX;
  for (;;) {
    if (KraftSum(lengths) == (1u << 15)) best = std::min(best, Cost(freq, lengths));
    size_t i = 0;
    while (i < lengths.size() && lengths[i] == limit) lengths[i++] = 1;
    if (i == lengths.size()) return best;
    ++lengths[i];
  }
}

TEST(DeflateHuffmanTest, LengthsFormCompleteCodesWithinTheLimit) {
  std::mt19937 random(3);
  for (int round = 0; round < 200; ++round) {
    int count = 2 + int(random() % 285);
    int limit = round % 2 ? 15 : 7;
    if (count > (1 << limit)) count = 1 << limit;
    std::vector<uint32_t> freq(count);
    for (uint32_t& f : freq) f = random() % 3 == 0 ? 0 : 1 + random() % (round % 3 ? 50 : 30000);
    freq[random() % count] = 1;
    freq[random() % count] = 7;
    std::vector<uint8_t> lengths = Lengths(freq, limit);
    for (size_t s = 0; s < freq.size(); ++s) {
      ASSERT_EQ(lengths[s] != 0, freq[s] != 0) << "symbol " << s;
      ASSERT_LE(lengths[s], limit);
    }
    ASSERT_EQ(KraftSum(lengths), 1u << 15) << "round " << round;
  }
}

TEST(DeflateHuffmanTest, WhereTheLimitDoesNotBindTheCostIsHuffmans) {
  std::mt19937 random(4);
  int compared = 0;
  for (int round = 0; round < 100; ++round) {
    std::vector<uint32_t> freq(30 + random() % 250);
    for (uint32_t& f : freq) f = random() % 1000;
    freq[0] = 1;
    int depth = 0;
    uint64_t huffman = HuffmanCost(freq, &depth);
    if (depth > 15) continue;
    EXPECT_EQ(Cost(freq, Lengths(freq, 15)), huffman) << "round " << round;
    ++compared;
  }
  EXPECT_GT(compared, 50);
}

TEST(DeflateHuffmanTest, LimitedLengthsAreOptimal) {
  // Fibonacci weights make an unlimited code deeper than the limit.
  std::vector<uint32_t> fibonacci = {1, 1, 2, 3, 5, 8, 13, 21};
  std::vector<uint8_t> lengths = Lengths(fibonacci, 4);
  EXPECT_EQ(*std::max_element(lengths.begin(), lengths.end()), 4);
  EXPECT_EQ(Cost(fibonacci, lengths), BruteForceCost(fibonacci, 4));

  std::mt19937 random(8);
  for (int round = 0; round < 40; ++round) {
    std::vector<uint32_t> freq(4 + random() % 4);
    for (uint32_t& f : freq) f = 1 + random() % (round % 2 ? 5 : 1000);
    int limit = 3;
    std::vector<uint8_t> limited = Lengths(freq, limit);
    ASSERT_EQ(KraftSum(limited), 1u << 15);
    EXPECT_EQ(Cost(freq, limited), BruteForceCost(freq, limit)) << "round " << round;
  }

  // The literal/length alphabet at its worst: 286 symbols on a Fibonacci-like slope.
  std::vector<uint32_t> steep(286, 1);
  for (size_t s = 2; s < 40; ++s)
    steep[s] = std::min<uint32_t>(steep[s - 1] + steep[s - 2], 1u << 30);
  std::vector<uint8_t> deep = Lengths(steep, 15);
  EXPECT_EQ(*std::max_element(deep.begin(), deep.end()), 15);
  EXPECT_EQ(KraftSum(deep), 1u << 15);
}

TEST(DeflateHuffmanTest, NoneOrOneUsedSymbolGetsLengthOne) {
  EXPECT_EQ(Lengths({0, 0, 0, 0}, 15), (std::vector<uint8_t>{1, 0, 0, 0}));
  EXPECT_EQ(Lengths({0, 0, 9, 0}, 15), (std::vector<uint8_t>{0, 0, 1, 0}));
  EXPECT_EQ(Lengths({0, 5, 9, 0}, 15), (std::vector<uint8_t>{0, 1, 1, 0}));
}

TEST(DeflateHuffmanTest, CanonicalCodesAreSentFirstBitFirst) {
  // The example of the format's description: lengths (3, 3, 3, 3, 3, 2, 4, 4) give the
  // codes 010, 011, 100, 101, 110, 00, 1110, 1111.
  const uint8_t lengths[8] = {3, 3, 3, 3, 3, 2, 4, 4};
  const uint16_t expected[8] = {0b010, 0b011, 0b100, 0b101, 0b110, 0b00, 0b1110, 0b1111};
  uint16_t codes[8];
  AssignCodes(lengths, 8, codes);
  for (int s = 0; s < 8; ++s) {
    uint16_t reversed = 0;
    for (int b = 0; b < lengths[s]; ++b)
      reversed |= ((expected[s] >> b) & 1) << (lengths[s] - 1 - b);
    EXPECT_EQ(codes[s], reversed) << "symbol " << s;
  }
}

// Expands run-length coded items back into lengths, checking every repeat count.
std::vector<uint8_t> Expand(const std::vector<TCodeLengthItem>& items) {
  std::vector<uint8_t> out;
  for (const TCodeLengthItem& item : items) {
    switch (item.symbol) {
      case 16:
        EXPECT_LE(item.extra, 3);
        EXPECT_FALSE(out.empty());
        out.insert(out.end(), 3 + item.extra, out.back());
        break;
      case 17:
        EXPECT_LE(item.extra, 7);
        out.insert(out.end(), 3 + item.extra, 0);
        break;
      case 18:
        EXPECT_LE(item.extra, 127);
        out.insert(out.end(), 11 + item.extra, 0);
        break;
      default:
        out.push_back(item.symbol);
    }
  }
  return out;
}

std::vector<TCodeLengthItem> Code(const std::vector<uint8_t>& lengths) {
  std::vector<TCodeLengthItem> items(lengths.size());
  items.resize(RunLengthCode(lengths.data(), int(lengths.size()), items.data()));
  return items;
}

std::string Describe(const std::vector<TCodeLengthItem>& items) {
  std::string s;
  for (const TCodeLengthItem& item : items) {
    s += std::to_string(item.symbol);
    if (item.symbol >= 16) s += "x" + std::to_string(item.extra);
    s += " ";
  }
  return s;
}

TEST(DeflateHuffmanTest, RunLengthCodingOfCodeLengths) {
  struct Case {
    std::vector<uint8_t> lengths;
    std::string items;
  };
  auto repeat = [](int n, uint8_t v) { return std::vector<uint8_t>(n, v); };
  const Case cases[] = {
      {{5, 5, 0, 0, 7}, "5 5 0 0 7 "},  {repeat(3, 8), "8 8 8 "},
      {repeat(4, 8), "8 16x0 "},        {repeat(8, 8), "8 16x3 8 "},
      {repeat(9, 8), "8 16x3 8 8 "},    {repeat(10, 8), "8 16x3 16x0 "},
      {repeat(3, 0), "17x0 "},          {repeat(10, 0), "17x7 "},
      {repeat(11, 0), "18x0 "},         {repeat(138, 0), "18x127 "},
      {repeat(139, 0), "18x127 0 "},    {repeat(150, 0), "18x127 18x1 "},
      {repeat(145, 0), "18x127 17x4 "}, {{0, 0, 4, 4, 4, 4, 4}, "0 0 4 16x1 "},
  };
  for (const Case& c : cases) {
    std::vector<TCodeLengthItem> items = Code(c.lengths);
    EXPECT_EQ(Describe(items), c.items);
    EXPECT_EQ(Expand(items), c.lengths);
  }

  std::mt19937 random(11);
  for (int round = 0; round < 200; ++round) {
    std::vector<uint8_t> lengths;
    while (lengths.size() < 316) {
      uint8_t value = random() % 3 == 0 ? 0 : uint8_t(random() % 16);
      lengths.insert(lengths.end(), 1 + random() % (value == 0 ? 200 : 12), value);
    }
    lengths.resize(257 + random() % 59);
    ASSERT_EQ(Expand(Code(lengths)), lengths) << "round " << round;
  }
}

}  // namespace
}  // namespace orv::deflate
