#include "deflate/deflate_block.h"

#include <algorithm>

namespace orv {

void TDeflateBlock::Reset(int64_t start) {
  count_ = 0;
  literals_ = 0;
  matches_ = 0;
  covered_ = 0;
  start_ = start;
  ended_ = false;
  std::fill(std::begin(literal_frequency_), std::end(literal_frequency_), 0u);
  std::fill(std::begin(distance_frequency_), std::end(distance_frequency_), 0u);
  literal_frequency_[deflate::kEndOfBlock] = 1;
}

bool TDeflateBlock::SmallEnough() const {
  if (matches_ >= literals_) return false;
  uint64_t bits = 13ull * matches_ + 8ull * literals_;
  for (int d = 4; d < deflate::kDistanceSymbols; ++d) {
    bits += uint64_t(distance_frequency_[d]) * deflate::kDistanceExtraBits[d];
  }
  return 2 * int64_t(bits / 8) < covered_;
}

}  // namespace orv
