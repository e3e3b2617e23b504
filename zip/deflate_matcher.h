// TDeflateMatcher: hash chains over the input window and the search for the longest
// earlier match at a position.
//
// Every position is inserted, in order, into the chain of the hash of its next 3 bytes
// (14 bits, 16384 chains). The heads hold 32-bit position counts that do not change
// when the input buffer slides (buffer position + an offset that grows with each
// slide); the chain entry of a position, at its count modulo 32768, holds how far back
// the previous position with the same hash lies. So the chains stay linked across
// slides, and a walk ends where a link leads beyond the window.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "zip/deflate_tables.h"

namespace orv {

class TDeflateMatcher {
 public:
  static constexpr uint32_t kHashBits = 14;
  static constexpr uint32_t kHashSize = 1u << kHashBits;
  static constexpr uint32_t kChainSize = deflate::kWindowSize;

  TDeflateMatcher();

  // Inserts position p of data into its chain.
  void Insert(const uint8_t* data, uint32_t p) {
    uint32_t h = Hash(data + p);
    uint32_t here = p + offset_;
    chains_[here & (kChainSize - 1)] = Link(here, heads_[h]);
    heads_[h] = here;
  }

  // Inserts p and searches its chain for a match longer than pending (the match waiting
  // from the previous position, 0 when none) within the available - p bytes left. The
  // walk visits at most budget earlier positions (a quarter of them when the length to
  // beat already reaches satisfy) and stops at a match of satisfy bytes or more.
  // Candidates are compared only when their first two bytes and the two bytes that end
  // the length to beat agree. Returns the match length, or 0 when no match of 3 or more
  // beats pending, and sets *distance.
  uint32_t InsertAndSearch(const uint8_t* data, uint32_t p, uint32_t available, uint32_t pending,
                           uint32_t satisfy, uint32_t budget, uint32_t* distance) {
    uint32_t h = Hash(data + p);
    __builtin_prefetch(&heads_[Hash(data + p + 1)]);
    const uint32_t here = p + offset_;
    uint32_t candidate = heads_[h];
    chains_[here & (kChainSize - 1)] = Link(here, candidate);
    heads_[h] = here;

    const uint32_t longest = std::min<uint32_t>(deflate::kMaxMatch, available - p);
    uint32_t best = pending != 0 ? pending : deflate::kMinMatch - 1;
    if (best >= longest) return 0;
    const uint32_t enough = std::min(satisfy, longest);
    if (best >= enough) budget /= 4;

    const uint8_t* current = data + p;
    const uint16_t head = Load16(current);
    uint16_t tail = Load16(current + best - 1);
    uint32_t bestDistance = 0;
    for (; budget > 0; --budget) {
      const uint32_t d = here - candidate;
      if (d > deflate::kWindowSize) break;
      const uint8_t* earlier = current - d;
      if (Load16(earlier + best - 1) == tail && Load16(earlier) == head) {
        uint32_t length = CommonLength(current + 2, earlier + 2, longest - 2) + 2;
        if (length > best) {
          best = length;
          bestDistance = d;
          if (length >= enough) break;
          tail = Load16(current + best - 1);
        }
      }
      candidate -= chains_[candidate & (kChainSize - 1)];
    }
    if (bestDistance == 0) return 0;
    *distance = bestDistance;
    return best;
  }

  // The input buffer moved down by delta bytes.
  void Slide(uint32_t delta) {
    offset_ += delta;
    if (offset_ >= kRebaseAt) Rebase();
  }

 private:
  // Counts start high enough that an empty head (0) always lies beyond the window.
  static constexpr uint32_t kFirstOffset = 2 * deflate::kWindowSize;
  static constexpr uint32_t kRebaseAt = 0xC0000000u;
  // A link that leads beyond the window from any position.
  static constexpr uint16_t kNoLink = 0xFFFF;

  // A multiplicative hash of the 3 bytes: every byte reaches every bit of the result,
  // so binary data spreads over the chains about as evenly as text.
  static uint32_t Hash(const uint8_t* at) {
    uint32_t v = uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16;
    return (v * 0x9E3779B1u) >> (32 - kHashBits);
  }

  static uint16_t Link(uint32_t here, uint32_t previous) {
    uint32_t d = here - previous;
    return d <= deflate::kWindowSize ? uint16_t(d) : kNoLink;
  }

  static uint16_t Load16(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
  }

  static uint64_t Load64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
  }

  // Length of the common prefix of a and b, up to limit, compared eight bytes at a
  // time. Reads up to 7 bytes past limit; the input buffer is padded for that.
  static uint32_t CommonLength(const uint8_t* a, const uint8_t* b, uint32_t limit) {
    uint32_t n = 0;
    while (n < limit) {
      uint64_t diff = Load64(a + n) ^ Load64(b + n);
      if (diff != 0) {
        if constexpr (std::endian::native == std::endian::little) {
          n += uint32_t(std::countr_zero(diff)) / 8;
        } else {
          n += uint32_t(std::countl_zero(diff)) / 8;
        }
        return std::min(n, limit);
      }
      n += 8;
    }
    return limit;
  }

  // Lowers the heads' counts by a multiple of the chain size before they could wrap.
  void Rebase();

  uint32_t offset_ = kFirstOffset;
  uint32_t heads_[kHashSize];
  uint16_t chains_[kChainSize];
};

}  // namespace orv
