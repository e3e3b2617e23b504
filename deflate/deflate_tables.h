// The fixed tables of the deflate format: length and distance symbols with their extra
// bits, the order of the code length codes, and lookups from a length or a distance to
// its symbol.
#pragma once

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>

namespace orv::deflate {

inline constexpr int kMinMatch = 3;
inline constexpr int kMaxMatch = 258;
inline constexpr uint32_t kWindowSize = 32768;
inline constexpr int kEndOfBlock = 256;
inline constexpr int kLiteralLengthSymbols = 286;  // 0..285 occur in a stream
inline constexpr int kDistanceSymbols = 30;        // 0..29 occur in a stream
inline constexpr int kCodeLengthSymbols = 19;
inline constexpr int kMaxCodeBits = 15;
inline constexpr int kMaxCodeLengthBits = 7;

// Per length symbol 257..285 (index symbol - 257): the first length and the extra bits.
inline constexpr std::array<uint16_t, 29> kLengthBase = {
    3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
    31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
inline constexpr std::array<uint8_t, 29> kLengthExtraBits = {
    0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
// Per distance symbol 0..29: the first distance and the extra bits.
inline constexpr std::array<uint16_t, 30> kDistanceBase = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
inline constexpr std::array<uint8_t, 30> kDistanceExtraBits = {
    0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
    6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// The order in which the lengths of the code length codes are sent.
inline constexpr std::array<uint8_t, 19> kCodeLengthOrder = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                             11, 4,  12, 3, 13, 2, 14, 1, 15};
// Extra bits of the code length symbols (repeat codes 16, 17 and 18 only).
inline constexpr std::array<uint8_t, 19> kCodeLengthExtraBits = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                                 0, 0, 0, 0, 0, 0, 2, 3, 7};

namespace internal {

// The symbol of a value is the last one whose first value does not exceed it.
template <std::size_t N>
constexpr uint8_t SymbolOf(const std::array<uint16_t, N>& bases, uint32_t value) {
  uint8_t symbol = 0;
  for (std::size_t s = 0; s < N; ++s) {
    if (bases[s] <= value) symbol = uint8_t(s);
  }
  return symbol;
}

constexpr std::array<uint8_t, 256> MakeLengthSymbols() {
  std::array<uint8_t, 256> t{};
  for (uint32_t length = 3; length <= 258; ++length) t[length - 3] = SymbolOf(kLengthBase, length);
  return t;
}

// Distances above 256 share their symbol within each aligned run of 128, so one entry
// per run covers them.
constexpr std::array<uint8_t, 512> MakeDistanceSymbols() {
  std::array<uint8_t, 512> t{};
  for (uint32_t d = 1; d <= 256; ++d) t[d - 1] = SymbolOf(kDistanceBase, d);
  for (uint32_t run = 2; run < 256; ++run) t[256 + run] = SymbolOf(kDistanceBase, run * 128 + 1);
  return t;
}

}  // namespace internal

// Length 3..258 to the index of its symbol (symbol - 257), looked up by length - 3.
inline constexpr std::array<uint8_t, 256> kLengthSymbol = internal::MakeLengthSymbols();
inline constexpr std::array<uint8_t, 512> kDistanceSymbolTable = internal::MakeDistanceSymbols();

// The symbol 0..29 of a distance 1..32768.
inline int DistanceSymbol(uint32_t distance) {
  assert(distance >= 1 && distance <= kWindowSize);
  uint32_t d = distance - 1;
  return d < 256 ? kDistanceSymbolTable[d] : kDistanceSymbolTable[256 + (d >> 7)];
}

}  // namespace orv::deflate
