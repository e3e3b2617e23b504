/*
 * Keeps one block's token statistics: Reset clears them for a block at a source offset, and
 * SmallEnough estimates whether the block codes below half its covered bytes.
 */
#include "zip/deflate_block.h"

#include <algorithm>

namespace orv {

void TDeflateBlock::Reset(int64_t start) {
  count_ = 0;
  literals_ = 0;
  matches_ = 0;
  covered_ = 0;
  start_ = start;
  ended_ = false;
  std::fill(std::begin(literalFrequency_), std::end(literalFrequency_), 0u);
  std::fill(std::begin(distanceFrequency_), std::end(distanceFrequency_), 0u);
  // Every block ends with this symbol, so it counts once before any token.
  literalFrequency_[deflate::kEndOfBlock] = 1;
}

bool TDeflateBlock::SmallEnough() const {
  if (matches_ >= literals_) return false;
  uint64_t bits = 13ull * matches_ + 8ull * literals_;
  for (int d = 4; d < deflate::kDistanceSymbols; ++d) {
    bits += uint64_t(distanceFrequency_[d]) * deflate::kDistanceExtraBits[d];
  }
  return 2 * int64_t(bits / 8) < covered_;
}

}  // namespace orv
