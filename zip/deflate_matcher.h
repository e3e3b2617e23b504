// TDeflateMatcher: hash chains over the input window and the search for the longest
// earlier match at a position.
//
// Positions are kept as 32-bit counts that stay the same when the input buffer slides
// (buffer position + an offset that grows with every slide), so the chains stay linked
// across slides. The chain of a position sits at that count modulo 32768; a link whose
// distance is beyond the window, or does not lead further back, ends a walk.
#pragma once

#include <cstdint>

#include "zip/deflate_tables.h"

namespace orv {

class TDeflateMatcher {
 public:
  static constexpr uint32_t kHashBits = 14;
  static constexpr uint32_t kHashSize = 1u << kHashBits;
  static constexpr uint32_t kHashMask = kHashSize - 1;
  static constexpr uint32_t kChainSize = deflate::kWindowSize;

  TDeflateMatcher();

  // Seeds the running hash with the first two bytes of the input.
  void Seed(const uint8_t* data) { hash_ = ((uint32_t(data[0]) << 5) ^ data[1]) & kHashMask; }

  // Inserts position p of data into the chains; positions are inserted one after another.
  void Insert(const uint8_t* data, uint32_t p) {
    hash_ = ((hash_ << 5) ^ data[p + 2]) & kHashMask;
    uint32_t here = p + offset_;
    chains_[here & (kChainSize - 1)] = heads_[hash_];
    heads_[hash_] = here;
  }

  // Inserts p and searches the chain of its hash for a match longer than pending (the
  // pending match of the previous position, 0 when none) among the available - p bytes
  // left. A walk visits at most budget positions (a quarter when the length to beat
  // already reaches satisfy) and stops at a match of satisfy bytes or more. Returns the
  // match length (0 when there is no match of 3 or more that beats pending) and sets
  // *distance.
  uint32_t InsertAndSearch(const uint8_t* data, uint32_t p, uint32_t available, uint32_t pending,
                           uint32_t satisfy, uint32_t budget, uint32_t* distance);

  // The input buffer moved down by delta bytes.
  void Slide(uint32_t delta) {
    offset_ += delta;
    if (offset_ >= kRebaseAt) Rebase();
  }

 private:
  // Counts start high enough that an empty entry (0) is always beyond the window.
  static constexpr uint32_t kFirstOffset = 2 * deflate::kWindowSize;
  static constexpr uint32_t kRebaseAt = 0xC0000000u;

  // Lowers every count by a multiple of the chain size before the counts could wrap.
  void Rebase();

  uint32_t hash_ = 0;
  uint32_t offset_ = kFirstOffset;
  uint32_t heads_[kHashSize];
  uint32_t chains_[kChainSize];
};

}  // namespace orv
