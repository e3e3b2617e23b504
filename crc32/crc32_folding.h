// CRC-32 by folding: sixty-four bytes per step with carry-less multiplication on
// processors that have it, many times faster than the tables. It gives exactly the
// value the tables give.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orv {

// Ranges shorter than this are left to the tables.
inline constexpr size_t kFoldMinimum = 64;

// Whether this processor multiplies without carries (checked once).
bool HasCarrylessMultiply();

// Continues a CRC-32 as Crc32Update does, over at least kFoldMinimum bytes; only when
// HasCarrylessMultiply().
uint32_t Crc32UpdateByFolding(uint32_t crc, const void* data, size_t size);

}  // namespace orv
