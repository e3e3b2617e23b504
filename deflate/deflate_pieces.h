// Deflating on several threads: the source is cut into pieces of kDeflatePieceSize
// bytes, each deflated on a pool of threads with the 32 KiB before it as the window its
// matches may refer to, and the pieces' outputs are joined in order into one deflate
// stream. The bytes written depend only on the source and the option, never on the
// number of threads or on timing.
#pragma once

#include <cstdint>

#include "deflate/deflate_types.h"
#include "deflate/stream.h"

namespace orv {

inline constexpr uint32_t kDeflatePieceSize = 1u << 20;

// Reads source from its current position to its end (reading again until a piece is
// full or a read gives nothing), writes one complete deflate stream to target and
// returns the CRC-32 of the bytes read. threads: 0 means one per online core. Memory
// stays bounded whatever the source: at most 2 * threads + 3 pieces are held at a time,
// each about 2 MiB with its output, besides one encoder (about 1 MiB) per thread.
uint32_t DeflateInPieces(Stream& source, Stream& target, TDeflationOption option, int threads);

}  // namespace orv
