// CRC-32 from tables, sixteen bytes per step: the path for short ranges and for
// processors without carry-less multiplication.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orv {

// Continues a CRC-32 as Crc32Update does.
uint32_t Crc32UpdateByTables(uint32_t crc, const void* data, size_t size);

}  // namespace orv
