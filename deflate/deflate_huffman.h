// Huffman codes of the deflate encoder: length-limited code lengths by package-merge,
// canonical codes, and the run-length coding of a list of code lengths.
#pragma once

#include <cstdint>

namespace orv::deflate {

// Sets lengths[0..count) to optimal code lengths of at most limit bits for the given
// symbol frequencies (package-merge). Unused symbols get 0. When no symbol is used,
// symbol 0 gets length 1; when one is used, it gets length 1. count is at most 320 and
// limit large enough that 2^limit >= the number of used symbols.
void BuildCodeLengths(const uint32_t* frequencies, int count, int limit, uint8_t* lengths);

// Sets codes[s] to the canonical code of every symbol with a length, bit-reversed so
// that writing it least significant bit first sends its first bit first.
void AssignCodes(const uint8_t* lengths, int count, uint16_t* codes);

// One symbol of the run-length coded code lengths: 0..15 a length, 16 repeat the
// previous length 3..6 times, 17 repeat a zero 3..10 times, 18 repeat a zero 11..138
// times; extra holds the repeat count minus the symbol's smallest count.
struct TCodeLengthItem {
  uint8_t symbol;
  uint8_t extra;
};

// Run-length codes lengths[0..count) into items (room for count items) and returns the
// number of items.
int RunLengthCode(const uint8_t* lengths, int count, TCodeLengthItem* items);

}  // namespace orv::deflate
