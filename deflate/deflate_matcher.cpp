#include "deflate/deflate_matcher.h"

namespace orv {

TDeflateMatcher::TDeflateMatcher() {
  std::fill(std::begin(heads_), std::end(heads_), 0u);
  std::fill(std::begin(near_heads_), std::end(near_heads_), 0u);
  std::fill(std::begin(chains_), std::end(chains_), kNoLinks);
}

void TDeflateMatcher::Rebase() {
  uint32_t lower = (offset_ - kFirstOffset) & ~(kChainSize - 1);
  for (uint32_t& head : heads_) head = head >= lower ? head - lower : 0;
  for (uint32_t& head : near_heads_) head = head >= lower ? head - lower : 0;
  offset_ -= lower;
}

}  // namespace orv
