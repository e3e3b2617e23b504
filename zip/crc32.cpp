#include "zip/crc32.h"

#include <array>

#include "zip/crc32_folding.h"

namespace orv {
namespace {

// Sixteen tables for the slicing-by-16 method: table k maps a byte to its CRC
// contribution when k more zero bytes follow it. Sixteen bytes are folded per step
// instead of one, which gives the same result as the byte-at-a-time loop many times
// faster.
using CrcTables = std::array<std::array<uint32_t, 256>, 16>;

constexpr CrcTables MakeTables() {
  CrcTables t{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    t[0][n] = c;
  }
  for (uint32_t n = 0; n < 256; ++n) {
    for (int k = 1; k < 16; ++k) t[k][n] = (t[k - 1][n] >> 8) ^ t[0][t[k - 1][n] & 0xFF];
  }
  return t;
}

constexpr CrcTables kTables = MakeTables();

inline uint32_t LoadLittle32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Polynomials modulo the CRC's generator in its reflected form: bit 31 is x^0.
uint32_t MultiplyModP(uint32_t a, uint32_t b) {
  uint32_t product = 0;
  for (uint32_t m = 1u << 31; m != 0; m >>= 1) {
    if (a & m) product ^= b;
    b = (b & 1) ? 0xEDB88320u ^ (b >> 1) : b >> 1;
  }
  return product;
}

// x^(8 * bytes) modulo the generator, by squaring.
uint32_t PowerOfXForBytes(uint64_t bytes) {
  uint32_t result = 1u << 31;
  uint32_t square = 1u << (31 - 8);
  for (; bytes != 0; bytes >>= 1) {
    if (bytes & 1) result = MultiplyModP(result, square);
    square = MultiplyModP(square, square);
  }
  return result;
}

}  // namespace

uint32_t Crc32Combine(uint32_t crc_a, uint32_t crc_b, uint64_t length_b) {
  // Appending length_b bytes shifts a's remainder by that many bytes; the pre- and
  // post-inversions cancel in the sum.
  return MultiplyModP(PowerOfXForBytes(length_b), crc_a) ^ crc_b;
}

uint32_t Crc32UpdateByTables(uint32_t crc, const void* data, size_t size) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  uint32_t c = ~crc;
  while (size >= 16) {
    uint32_t w0 = LoadLittle32(p) ^ c;
    uint32_t w1 = LoadLittle32(p + 4);
    uint32_t w2 = LoadLittle32(p + 8);
    uint32_t w3 = LoadLittle32(p + 12);
    c = kTables[15][w0 & 0xFF] ^ kTables[14][(w0 >> 8) & 0xFF] ^ kTables[13][(w0 >> 16) & 0xFF] ^
        kTables[12][w0 >> 24] ^ kTables[11][w1 & 0xFF] ^ kTables[10][(w1 >> 8) & 0xFF] ^
        kTables[9][(w1 >> 16) & 0xFF] ^ kTables[8][w1 >> 24] ^ kTables[7][w2 & 0xFF] ^
        kTables[6][(w2 >> 8) & 0xFF] ^ kTables[5][(w2 >> 16) & 0xFF] ^ kTables[4][w2 >> 24] ^
        kTables[3][w3 & 0xFF] ^ kTables[2][(w3 >> 8) & 0xFF] ^ kTables[1][(w3 >> 16) & 0xFF] ^
        kTables[0][w3 >> 24];
    p += 16;
    size -= 16;
  }
  while (size-- > 0) c = kTables[0][(c ^ *p++) & 0xFF] ^ (c >> 8);
  return ~c;
}

uint32_t Crc32Update(uint32_t crc, const void* data, size_t size) {
  if (size >= kFoldMinimum && HasCarrylessMultiply()) return Crc32UpdateByFolding(crc, data, size);
  return Crc32UpdateByTables(crc, data, size);
}

uint32_t Crc32(const void* data, size_t size) {
  return Crc32Update(0, data, size);
}

}  // namespace orv
