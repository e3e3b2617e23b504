/*
 * Compares byte runs eight bytes at a time, zeroes the chain tables, rebases stored position
 * counts before they wrap, and inserts a position while walking its chain for the longest earlier
 * match.
 */
#include "zip/deflate_matcher.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace orv {
namespace {

inline uint16_t Load16(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

inline uint64_t Load64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Length of the common prefix of a and b, up to limit, compared eight bytes at a time.
// Reads up to 7 bytes past limit; the input buffer is padded for that.
inline uint32_t CommonLength(const uint8_t* a, const uint8_t* b, uint32_t limit) {
  uint32_t n = 0;
  while (n < limit) {
    uint64_t diff = Load64(a + n) ^ Load64(b + n);
    if (diff != 0) {
      if constexpr (std::endian::native == std::endian::little) {
        // On little-endian machines the lowest set bit lies in the first differing byte, so a
        // lowest set bit of 19 gives 2 equal bytes.
        n += uint32_t(std::countr_zero(diff)) / 8;
      } else {
        n += uint32_t(std::countl_zero(diff)) / 8;
      }
      // The last eight-byte block may run past limit.
      return std::min(n, limit);
    }
    n += 8;
  }
  return limit;
}

}  // namespace

TDeflateMatcher::TDeflateMatcher() {
  std::fill(std::begin(heads_), std::end(heads_), 0u);
  std::fill(std::begin(chains_), std::end(chains_), 0u);
}

void TDeflateMatcher::Rebase() {
  // Taking a multiple of kChainSize keeps each count's chain slot; offset 0xC0000000 gives lower
  // 0xBFFF0000 and leaves offset_ at kFirstOffset.
  uint32_t lower = (offset_ - kFirstOffset) & ~(kChainSize - 1);
  // Counts below lower were already beyond the window, and 0 keeps them there.
  auto lowerEntry = [lower](uint32_t& v) { v = v >= lower ? v - lower : 0; };
  std::for_each(std::begin(heads_), std::end(heads_), lowerEntry);
  std::for_each(std::begin(chains_), std::end(chains_), lowerEntry);
  offset_ -= lower;
}

uint32_t TDeflateMatcher::InsertAndSearch(const uint8_t* data, uint32_t p, uint32_t available,
                                          uint32_t pending, uint32_t satisfy, uint32_t budget,
                                          uint32_t* distance) {
  // Folds in only byte p+2, so it needs the previous positions fed in order.
  hash_ = ((hash_ << 5) ^ data[p + 2]) & kHashMask;
  const uint32_t here = p + offset_;
  uint32_t candidate = heads_[hash_];
  chains_[here & (kChainSize - 1)] = candidate;
  heads_[hash_] = here;

  const uint32_t longest = std::min<uint32_t>(deflate::kMaxMatch, available - p);
  uint32_t best = pending != 0 ? pending : deflate::kMinMatch - 1;
  if (best >= longest) return 0;
  const uint32_t enough = std::min(satisfy, longest);
  if (best >= enough) budget /= 4;

  const uint8_t* current = data + p;
  const uint16_t head = Load16(current);
  // A candidate longer than best must also match the two bytes that end the length to beat.
  uint16_t tail = Load16(current + best - 1);
  uint32_t bestDistance = 0;
  uint32_t lastDistance = 0;
  for (; budget > 0; --budget) {
    uint32_t d = here - candidate;
    // Stops when a link does not lead further back than the last one, as a reused chain slot can.
    if (d > deflate::kWindowSize || d <= lastDistance) break;
    lastDistance = d;
    const uint8_t* earlier = current - d;
    if (Load16(earlier + best - 1) == tail && Load16(earlier) == head) {
      // The first two bytes are already known to be equal.
      uint32_t length = CommonLength(current + 2, earlier + 2, longest - 2) + 2;
      if (length > best) {
        best = length;
        bestDistance = d;
        if (length >= enough) break;
        tail = Load16(current + best - 1);
      }
    }
    candidate = chains_[candidate & (kChainSize - 1)];
  }
  // No candidate beat best, so *distance is left unchanged.
  if (bestDistance == 0) return 0;
  *distance = bestDistance;
  return best;
}

}  // namespace orv
