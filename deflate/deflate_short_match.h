// Whether a match of 3 bytes is worth taking instead of its 3 bytes as literals, judged
// by what each would cost with codes built from the symbols the block holds so far.
#pragma once

#include <cstdint>

#include "deflate/deflate_block.h"

namespace orv {

// True when a match of 3 bytes at distance would take fewer bits than the literals
// bytes[0..3) in the block as it stands. Each symbol's cost is estimated as
// log2(total / frequency) over the block's counts, every symbol counted once more, so
// that an empty block prices every literal and length at about 8 bits.
bool ShortMatchPays(const TDeflateBlock& block, const uint8_t* bytes, uint32_t distance);

}  // namespace orv
