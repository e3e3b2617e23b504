#include "crc32/crc32_folding.h"

#include <cassert>
#include <cstring>

#include "crc32/crc32_tables.h"
#include "platform/compiler.h"

#ifdef ORV_X86_TARGETS
#include <immintrin.h>
#define ORV_CRC_FOLDING 1
#endif

namespace orv {

#ifdef ORV_CRC_FOLDING
namespace {

// The bytes of a 16-byte block are a polynomial of degree below 128 in the CRC's
// reflected order: bit b of the block loaded little-endian is the term of degree 127 - b,
// so the low half H holds the high terms and the block is H * x^64 + L. A block that
// lies d bits before a later block's end counts there as H * (x^(d+64) mod P) +
// L * (x^d mod P), two products of 96 bits at most, which are folded onto the later
// block. A carry-less product of two such reflected halves stands one degree too low,
// so each constant carries one factor x less.

// x^n modulo the generator, in plain order (bit d is the term of degree d).
constexpr uint64_t PowerOfX(unsigned n) {
  uint32_t r = 1;
  for (unsigned i = 0; i < n; ++i) r = (r << 1) ^ ((r & 0x80000000u) ? 0x04C11DB7u : 0u);
  return r;
}

// A polynomial of degree below 64 in the reflected order of a half block.
constexpr uint64_t Reflect64(uint64_t v) {
  uint64_t r = 0;
  for (int i = 0; i < 64; ++i) r |= ((v >> i) & 1) << (63 - i);
  return r;
}

// The constants that fold a block onto the one that ends bits later: the high half's
// factor in the low lane, the low half's in the high lane.
struct FoldConstants {
  uint64_t high_half;
  uint64_t low_half;
};

constexpr FoldConstants ConstantsFor(unsigned bits) {
  return {Reflect64(PowerOfX(bits + 63)), Reflect64(PowerOfX(bits - 1))};
}

constexpr FoldConstants kBy512 = ConstantsFor(512);
constexpr FoldConstants kBy384 = ConstantsFor(384);
constexpr FoldConstants kBy256 = ConstantsFor(256);
constexpr FoldConstants kBy128 = ConstantsFor(128);

ORV_TARGET("pclmul,sse2") inline __m128i Load(const FoldConstants& k) {
  return _mm_set_epi64x(static_cast<long long>(k.low_half), static_cast<long long>(k.high_half));
}

// x as it counts bits later, folded onto the block that ends there.
ORV_TARGET("pclmul,sse2") inline __m128i Fold(__m128i x, __m128i k) {
  return _mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11));
}

}  // namespace

bool HasCarrylessMultiply() {
  static const bool has = ORV_CPU_SUPPORTS("pclmul") && ORV_CPU_SUPPORTS("sse2");
  return has;
}

ORV_TARGET("pclmul,sse2")
uint32_t Crc32UpdateByFolding(uint32_t crc, const void* data, size_t size) {
  assert(size >= kFoldMinimum);
  const uint8_t* p = static_cast<const uint8_t*>(data);
  auto load = [](const uint8_t* at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  };
  // The running remainder joins the first four bytes, as the tables would take it.
  __m128i x0 = _mm_xor_si128(load(p), _mm_cvtsi32_si128(static_cast<int>(~crc)));
  __m128i x1 = load(p + 16);
  __m128i x2 = load(p + 32);
  __m128i x3 = load(p + 48);
  p += 64;
  size -= 64;
  const __m128i by512 = Load(kBy512);
  while (size >= 64) {
    x0 = _mm_xor_si128(Fold(x0, by512), load(p));
    x1 = _mm_xor_si128(Fold(x1, by512), load(p + 16));
    x2 = _mm_xor_si128(Fold(x2, by512), load(p + 32));
    x3 = _mm_xor_si128(Fold(x3, by512), load(p + 48));
    p += 64;
    size -= 64;
  }
  __m128i x = _mm_xor_si128(_mm_xor_si128(Fold(x0, Load(kBy384)), Fold(x1, Load(kBy256))),
                            _mm_xor_si128(Fold(x2, Load(kBy128)), x3));
  const __m128i by128 = Load(kBy128);
  while (size >= 16) {
    x = _mm_xor_si128(Fold(x, by128), load(p));
    p += 16;
    size -= 16;
  }
  // The folded block is congruent to everything before the rest: the tables finish on
  // its bytes followed by the rest, from a remainder of 0.
  uint8_t block[16];
  _mm_storeu_si128(reinterpret_cast<__m128i*>(block), x);
  uint32_t folded = Crc32UpdateByTables(~0u, block, sizeof block);
  return Crc32UpdateByTables(folded, p, size);
}

#else

bool HasCarrylessMultiply() {
  return false;
}

uint32_t Crc32UpdateByFolding(uint32_t crc, const void* data, size_t size) {
  return Crc32UpdateByTables(crc, data, size);
}

#endif

}  // namespace orv
