// The deflate encoder: turns a source stream into one raw deflate stream (RFC 1951).
#pragma once

#include <cstdint>

#include "deflate/deflate_types.h"
#include "deflate/stream.h"

namespace orv {

// Reads source from its current position to its end, writes one complete deflate
// stream to target and returns the CRC-32 of the bytes read. Stored blocks re-read
// their bytes from source, which is put back where it was afterwards; bytes read again
// that differ from the first reading (another program wrote into the source meanwhile)
// raise EDeflateError.
uint32_t Deflate(Stream& source, Stream& target, TDeflationOption option);

// One piece of a deflate stream cut into independent pieces: source holds up to 32768
// bytes that the piece's matches may refer back to (primed, the end of the previous
// piece) and then the piece's bytes, which are deflated from where the previous piece
// left off. A piece that is not final ends with an empty stored block, on a byte
// boundary, so that the pieces written one after the other form one deflate stream.
// Returns the CRC-32 of the piece's own bytes.
uint32_t DeflatePiece(Stream& source, Stream& target, TDeflationOption option, uint32_t primed,
                      bool final);

// The general-purpose flag bits of a local and central header for an option.
uint16_t DeflationFlagBits(TDeflationOption option);

}  // namespace orv
