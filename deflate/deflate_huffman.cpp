#include "deflate/deflate_huffman.h"

#include <algorithm>

namespace orv::deflate {
namespace {

constexpr int kMaxSymbols = 320;
constexpr int kMaxLimit = 15;
constexpr int kMaxListSize = 2 * kMaxSymbols;

// One level of package-merge: the merged list of leaves and packages, in ascending
// weight. Only the weights and which items are leaves matter for the lengths.
struct Level {
  uint32_t weight[kMaxListSize];
  bool leaf[kMaxListSize];
  int size;
};

}  // namespace

void BuildCodeLengths(const uint32_t* frequencies, int count, int limit, uint8_t* lengths) {
  std::fill(lengths, lengths + count, uint8_t(0));
  // The used symbols by ascending frequency (then symbol), sorted as packed keys.
  uint64_t keys[kMaxSymbols];
  int n = 0;
  for (int s = 0; s < count; ++s) {
    if (frequencies[s] != 0) keys[n++] = uint64_t(frequencies[s]) << 16 | uint64_t(s);
  }
  if (n == 0) {
    lengths[0] = 1;
    return;
  }
  if (n == 1) {
    lengths[keys[0] & 0xFFFF] = 1;
    return;
  }
  std::sort(keys, keys + n);
  int order[kMaxSymbols];
  for (int i = 0; i < n; ++i) order[i] = int(keys[i] & 0xFFFF);

  Level levels[kMaxLimit];
  Level& first = levels[0];
  for (int i = 0; i < n; ++i) {
    first.weight[i] = frequencies[order[i]];
    first.leaf[i] = true;
  }
  first.size = n;
  // Each further level merges the sorted leaves with the pairs of the level before; a
  // leaf goes before a package of the same weight.
  for (int r = 1; r < limit; ++r) {
    const Level& below = levels[r - 1];
    Level& level = levels[r];
    int packages = below.size / 2;
    int i = 0, j = 0, k = 0;
    while (i < n || j < packages) {
      uint32_t package = j < packages ? below.weight[2 * j] + below.weight[2 * j + 1] : 0;
      if (i < n && (j == packages || first.weight[i] <= package)) {
        level.weight[k] = first.weight[i++];
        level.leaf[k++] = true;
      } else {
        level.weight[k] = package;
        level.leaf[k++] = false;
        ++j;
      }
    }
    level.size = k;
  }
  // A symbol's length is the number of levels whose used items include its leaf. The
  // first 2n - 2 items of the top level are used; the packages among the used items of
  // a level use the first two items each of the level below. The leaves among the
  // first m items of a level are always the m' lightest symbols.
  int used = 2 * n - 2;
  for (int r = limit - 1; r >= 0; --r) {
    const Level& level = levels[r];
    int leaves = 0;
    for (int i = 0; i < used; ++i) leaves += level.leaf[i];
    for (int i = 0; i < leaves; ++i) ++lengths[order[i]];
    used = 2 * (used - leaves);
  }
}

void AssignCodes(const uint8_t* lengths, int count, uint16_t* codes) {
  int per_length[16] = {};
  for (int s = 0; s < count; ++s) ++per_length[lengths[s]];
  per_length[0] = 0;
  uint32_t next[16] = {};
  uint32_t code = 0;
  for (int bits = 1; bits <= 15; ++bits) {
    code = (code + per_length[bits - 1]) << 1;
    next[bits] = code;
  }
  for (int s = 0; s < count; ++s) {
    int bits = lengths[s];
    if (bits == 0) {
      codes[s] = 0;
      continue;
    }
    uint32_t value = next[bits]++;
    uint32_t reversed = 0;
    for (int b = 0; b < bits; ++b) {
      reversed = (reversed << 1) | (value & 1);
      value >>= 1;
    }
    codes[s] = uint16_t(reversed);
  }
}

int RunLengthCode(const uint8_t* lengths, int count, TCodeLengthItem* items) {
  int out = 0;
  int i = 0;
  while (i < count) {
    uint8_t value = lengths[i];
    int run = 1;
    while (i + run < count && lengths[i + run] == value) ++run;
    i += run;
    if (run < 3) {
      for (int k = 0; k < run; ++k) items[out++] = {value, 0};
      continue;
    }
    int left = run;
    if (value != 0) {
      items[out++] = {value, 0};
      --left;
      while (left > 2) {
        int n = std::min(left, 6);
        items[out++] = {16, uint8_t(n - 3)};
        left -= n;
      }
    } else {
      while (left > 10) {
        int n = std::min(left, 138);
        items[out++] = {18, uint8_t(n - 11)};
        left -= n;
      }
      if (left >= 3) {
        items[out++] = {17, uint8_t(left - 3)};
        left = 0;
      }
    }
    for (; left > 0; --left) items[out++] = {value, 0};
  }
  return out;
}

}  // namespace orv::deflate
