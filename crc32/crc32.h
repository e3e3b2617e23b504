// CRC-32 of the zip format: reflected polynomial 0xEDB88320, initial value 0xFFFFFFFF,
// final value complemented.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orv {

// The CRC-32 of a byte range.
uint32_t Crc32(const void* data, size_t size);

// Continues a CRC-32: crc is the value returned for the bytes before (0 for none).
// Crc32Update(Crc32Update(0, a), b) equals the CRC-32 of a followed by b.
uint32_t Crc32Update(uint32_t crc, const void* data, size_t size);

// The CRC-32 of a followed by b from the CRC-32 of each and the length of b, without
// the bytes: lets pieces summed apart be joined.
uint32_t Crc32Combine(uint32_t crc_a, uint32_t crc_b, uint64_t length_b);

}  // namespace orv
