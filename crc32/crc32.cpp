#include "crc32/crc32.h"

#include "crc32/crc32_folding.h"
#include "crc32/crc32_tables.h"

namespace orv {
namespace {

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

uint32_t Crc32Update(uint32_t crc, const void* data, size_t size) {
  if (size >= kFoldMinimum && HasCarrylessMultiply()) return Crc32UpdateByFolding(crc, data, size);
  return Crc32UpdateByTables(crc, data, size);
}

uint32_t Crc32(const void* data, size_t size) {
  return Crc32Update(0, data, size);
}

}  // namespace orv
