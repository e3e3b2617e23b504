// The compiler's own extensions, each under one name of this project: hints that change
// no result (prefetching, unrolling, code that is never reached), functions compiled for
// processor features beyond the build's and the check that the processor has them,
// addition that reports overflow, and the saturating sum of 16-bit lanes. GCC's and
// Clang's spellings stand here and nowhere else; another compiler gets the plain forms,
// which give the same results.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

#if defined(__GNUC__) || defined(__clang__)
#define ORV_GNU_EXTENSIONS 1
#endif

#define ORV_PRAGMA(text) _Pragma(#text)

// ORV_PREFETCH(address): asks for the memory at address ahead of its use.
// ORV_UNROLL(n): written before a loop, asks for it to be unrolled n times.
// ORV_UNREACHABLE(): marks a place that no call returns to.
#ifdef ORV_GNU_EXTENSIONS
#define ORV_PREFETCH(address) __builtin_prefetch(address)
#define ORV_UNREACHABLE() __builtin_unreachable()
#else
#define ORV_PREFETCH(address) static_cast<void>(address)
#define ORV_UNREACHABLE() std::abort()
#endif

#if defined(__clang__)
#define ORV_UNROLL(n) ORV_PRAGMA(unroll n)
#elif defined(__GNUC__)
#define ORV_UNROLL(n) ORV_PRAGMA(GCC unroll n)
#else
#define ORV_UNROLL(n)
#endif

// ORV_X86_TARGETS is defined where a function may be compiled for x86 features beyond
// the build's (ORV_TARGET("pclmul,sse2")), the processor is asked for them at run time
// (ORV_CPU_SUPPORTS("pclmul")) and <immintrin.h> holds their intrinsics. Elsewhere
// ORV_TARGET is empty and ORV_CPU_SUPPORTS is false.
#if defined(ORV_GNU_EXTENSIONS) && (defined(__x86_64__) || defined(__i386__))
#define ORV_X86_TARGETS 1
#define ORV_TARGET(features) __attribute__((target(features)))
#define ORV_CPU_SUPPORTS(feature) __builtin_cpu_supports(feature)
#else
#define ORV_TARGET(features)
#define ORV_CPU_SUPPORTS(feature) false
#endif

namespace orv {

// Whether a + b lies outside the range of int64_t; when it does not, *sum holds it.
inline bool AddOverflows(int64_t a, int64_t b, int64_t* sum) {
#ifdef ORV_GNU_EXTENSIONS
  return __builtin_add_overflow(a, b, sum);
#else
  if (b > 0 ? a > std::numeric_limits<int64_t>::max() - b
            : a < std::numeric_limits<int64_t>::min() - b)
    return true;
  *sum = a + b;
  return false;
#endif
}

// The four 16-bit lanes of a and b added lane by lane, each sum saturating at 0xFFFF:
// one vector addition where the compiler has vector types.
inline uint64_t AddSaturated16x4(uint64_t a, uint64_t b) {
#ifdef ORV_GNU_EXTENSIONS
  using Lanes = uint16_t __attribute__((vector_size(8)));
  Lanes x, y;
  std::memcpy(&x, &a, sizeof x);
  std::memcpy(&y, &b, sizeof y);
  Lanes sum = x + y;
  sum |= Lanes(sum < x);  // a lane that wrapped around becomes 0xFFFF
  uint64_t result;
  std::memcpy(&result, &sum, sizeof result);
  return result;
#else
  uint64_t result = 0;
  for (int shift = 0; shift < 64; shift += 16) {
    const uint32_t sum = uint32_t(a >> shift & 0xFFFF) + uint32_t(b >> shift & 0xFFFF);
    result |= uint64_t(std::min<uint32_t>(sum, 0xFFFF)) << shift;
  }
  return result;
#endif
}

}  // namespace orv
