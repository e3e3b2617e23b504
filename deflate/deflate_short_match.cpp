#include "deflate/deflate_short_match.h"

#include <array>
#include <bit>
#include <cmath>

#include "deflate/deflate_tables.h"

namespace orv {
namespace {

// Binary logarithms in 64ths of a bit, from the leading bit and the 8 bits after it.
class TLog2Table {
 public:
  TLog2Table() {
    for (uint32_t i = 0; i < mantissa_.size(); ++i) {
      mantissa_[i] = uint16_t(std::lround(64.0 * std::log2(1.0 + i / 256.0)));
    }
  }
  // x >= 1.
  uint32_t Log2(uint32_t x) const {
    const int e = 31 - std::countl_zero(x);
    const uint32_t m = e >= 8 ? x >> (e - 8) : x << (8 - e);
    return uint32_t(e) * 64 + mantissa_[m - 256];
  }

 private:
  std::array<uint16_t, 256> mantissa_;
};

const TLog2Table& Log2Table() {
  static const TLog2Table table;
  return table;
}

}  // namespace

bool ShortMatchPays(const TDeflateBlock& block, const uint8_t* bytes, uint32_t distance) {
  const TLog2Table& log2 = Log2Table();
  const uint32_t* literal = block.LiteralFrequencies();
  const uint32_t* distances = block.DistanceFrequencies();
  // Every symbol counted once more; the end of block is counted in the frequencies.
  const uint32_t literal_total = log2.Log2(block.TokenCount() + 1 + deflate::kLiteralLengthSymbols);
  const int symbol = deflate::DistanceSymbol(distance);
  const uint32_t length_cost = literal_total - log2.Log2(literal[257] + 1);
  const uint32_t distance_cost = log2.Log2(block.Matches() + deflate::kDistanceSymbols) -
                                 log2.Log2(distances[symbol] + 1) +
                                 64 * deflate::kDistanceExtraBits[symbol];
  const uint32_t match_cost = length_cost + distance_cost;
  uint32_t literal_cost = 3 * literal_total;
  for (int i = 0; i < 3; ++i) literal_cost -= log2.Log2(literal[bytes[i]] + 1);
  return match_cost < literal_cost;
}

}  // namespace orv
