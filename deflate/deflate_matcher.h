// TDeflateMatcher: hash chains over the input window and the search for the longest
// earlier match at a position.
//
// Every position is inserted, in order, into the chain of the hash of its next 4 bytes
// (16 bits, 65536 chains). Chains of 4 equal bytes hold far fewer candidates that can
// only give a match of 3, which is rarely worth its cost: a walk's budget reaches
// further back to longer matches, and the output is smaller and faster made. A match of
// 3 comes from a second table that holds only the latest searched position of each hash
// of the next 3 bytes (14 bits): a near one pays in text, where three literals cost more.
// Positions only inserted (inside a match, or skipped in a stretch without matches) are
// not hashed for it: that would cost more than their near matches save. The heads hold
// 32-bit position counts that do not change when the input buffer slides (buffer position + an
// offset that grows with each slide); the chain entry of a position, at its count modulo 32768,
// holds how far back the next four positions of its chain lie. So the chains stay linked across
// slides, a walk ends where a link leads beyond the window, and a walk loads one entry per four
// candidates: the candidates' own loads then overlap instead of waiting one for another.
#pragma once

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdint>
#include <cstring>

#include "deflate/deflate_tables.h"
#include "platform/compiler.h"

namespace orv {

class TDeflateMatcher {
 public:
  static constexpr uint32_t kHashBits = 16;
  static constexpr uint32_t kHashSize = 1u << kHashBits;
  static constexpr uint32_t kNearHashBits = 14;
  static constexpr uint32_t kChainSize = deflate::kWindowSize;

  TDeflateMatcher();

  // Inserts position p of data into its chain (not into the table of near matches).
  void Insert(const uint8_t* data, uint32_t p) {
    uint32_t h = Hash(data + p);
    uint32_t here = p + offset_;
    Link(here, heads_[h]);
    heads_[h] = here;
  }

  // How far back a match of 3 bytes may lie that a search finds by its first 3 bytes
  // alone; 0 (the start) finds none and keeps no table of them.
  void SetNearDistance(uint32_t distance) { near_distance_ = distance; }

  // How far one search goes.
  struct TLimits {
    uint32_t satisfy;  // a match this long ends the walk
    uint32_t budget;   // earlier positions a walk may visit
    uint32_t good;     // a length to beat this long makes the walk a quarter as long
  };

  // Inserts p and searches its chain for a match longer than pending (the match waiting
  // from the previous position, 0 when none) within the available - p bytes left. The
  // walk visits at most limits.budget earlier positions (half of them when a match is
  // pending, and a quarter of that when the length to beat already reaches
  // limits.satisfy or limits.good) and stops at a match of limits.satisfy bytes or more.
  // Candidates are compared only when their first two bytes and the two bytes that end
  // the length to beat agree. When the walk finds nothing and nothing is pending, the
  // latest earlier position with the same next 3 bytes gives a match when it lies no
  // further back than the near distance. Returns the match length, or 0 when no match of 3 or more
  // beats pending, and sets *distance.
  uint32_t InsertAndSearch(const uint8_t* data, uint32_t p, uint32_t available, uint32_t pending,
                           TLimits limits, uint32_t* distance) {
    assert(available - p >= uint32_t(deflate::kMinMatch));
    uint32_t h = Hash(data + p);
    ORV_PREFETCH(&heads_[Hash(data + p + 1)]);
    const uint32_t here = p + offset_;
    const uint32_t newest = heads_[h];
    Link(here, newest);
    heads_[h] = here;
    const uint32_t near_distance = near_distance_;
    uint32_t near = 0;
    if (near_distance != 0) {
      uint32_t& near_head = near_heads_[NearHash(data + p)];
      near = near_head;
      near_head = here;
    }

    const uint32_t longest = std::min<uint32_t>(deflate::kMaxMatch, available - p);
    uint32_t best = pending != 0 ? pending : deflate::kMinMatch - 1;
    if (best >= longest) return 0;
    const uint32_t enough = std::min(limits.satisfy, longest);
    uint32_t budget = limits.budget;
    // A search for a longer match than the one waiting from the previous position
    // seldom succeeds: it gets half the walk.
    if (pending != 0) budget /= 2;
    if (best >= std::min(enough, limits.good)) budget /= 4;
    if (budget == 0) return 0;

    const uint8_t* current = data + p;
    const uint16_t head = Load16(current);
    uint16_t tail = Load16(current + best - 1);
    uint32_t best_distance = 0;
    // Compares the candidate d bytes back; true when the walk may stop.
    auto visit = [&](uint32_t d) {
      const uint8_t* earlier = current - d;
      if (Load16(earlier + best - 1) != tail || Load16(earlier) != head) return false;
      uint32_t length = CommonLength(current + 2, earlier + 2, longest - 2) + 2;
      if (length <= best) return false;
      best = length;
      best_distance = d;
      if (length >= enough) return true;
      tail = Load16(current + best - 1);
      return false;
    };

    uint32_t d = here - newest;
    if (d <= deflate::kWindowSize && !visit(d) && --budget != 0) {
      for (bool walking = true; walking;) {
        const uint64_t links = chains_[(here - d) & (kChainSize - 1)];
        const uint32_t base = d;
        // The last link names the next entry; ask for it while these four are compared.
        ORV_PREFETCH(&chains_[(here - base - uint32_t(links >> 48)) & (kChainSize - 1)]);
        ORV_UNROLL(4)
        for (uint32_t lane = 0; lane < kLinks; ++lane) {
          d = base + uint32_t(links >> (16 * lane) & 0xFFFF);
          if (d > deflate::kWindowSize || visit(d) || --budget == 0) {
            walking = false;
            break;
          }
        }
      }
    }
    if (best_distance == 0) {
      if (near_distance == 0 || pending != 0) return 0;
      return NearMatch(current, longest, here - near, near_distance, distance);
    }
    *distance = best_distance;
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
  // The links of a chain entry: four 16-bit distances, the nearest in the low lane.
  static constexpr uint32_t kLinks = 4;
  static constexpr uint64_t kEveryLane = 0x0001000100010001u;
  // Links that lead beyond the window from any position.
  static constexpr uint64_t kNoLinks = ~uint64_t(0);

  // A multiplicative hash of the 4 bytes: every byte reaches every bit of the result,
  // so binary data spreads over the chains about as evenly as text. Near the end of the
  // input the load reads into the buffer's zeroed padding, which only picks the chain.
  static uint32_t Hash(const uint8_t* at) {
    uint32_t v;
    std::memcpy(&v, at, sizeof v);
    return (v * 0x9E3779B1u) >> (32 - kHashBits);
  }

  // Sets the links of position here, whose chain goes on at previous: the distance to
  // previous, then previous's own links one step further away. Distances beyond the
  // window only need to stay beyond it, so the sums saturate at 0xFFFF.
  void Link(uint32_t here, uint32_t previous) {
    const uint64_t first = std::min<uint32_t>(here - previous, 0xFFFF);
    const uint64_t older = chains_[previous & (kChainSize - 1)];
    chains_[here & (kChainSize - 1)] = AddSaturated16x4(older << 16, first * kEveryLane);
  }

  // No match of 4 or more was found at current: the latest position d back with the
  // same hash of 3 bytes may still give a match of 3 when it lies near enough to cost
  // less than three literals. Returns its length, or 0.
  static uint32_t NearMatch(const uint8_t* current, uint32_t longest, uint32_t d,
                            uint32_t near_distance, uint32_t* distance) {
    if (d > near_distance) return 0;
    const uint8_t* earlier = current - d;
    if (Load16(earlier) != Load16(current) || earlier[2] != current[2]) return 0;
    *distance = d;
    return CommonLength(current + 3, earlier + 3, longest - 3) + 3;
  }

  // The hash of the next 3 bytes, for the table of their latest positions.
  static uint32_t NearHash(const uint8_t* at) {
    uint32_t v;
    std::memcpy(&v, at, sizeof v);
    return ((v & 0xFFFFFF) * 0x9E3779B1u) >> (32 - kNearHashBits);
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
  uint32_t near_distance_ = 0;
  uint32_t heads_[kHashSize];
  // The latest position of each hash of 3 bytes.
  uint32_t near_heads_[1u << kNearHashBits];
  uint64_t chains_[kChainSize];
};

}  // namespace orv
