// TDeflateBlockWriter: writes a finished block as a stored, fixed or dynamic block,
// whichever its computed size makes smallest.
#pragma once

#include <cstdint>
#include <memory>

#include "deflate/deflate_bit_writer.h"
#include "deflate/deflate_block.h"
#include "deflate/deflate_huffman.h"
#include "deflate/stream.h"

namespace orv {

// The block kinds of the deflate format, with their two-bit type values.
enum class TDeflateBlockKind { kStored = 0, kFixed = 1, kDynamic = 2 };

// What the bytes of a block, read again from the source for a stored block, must agree
// with: the source may have been changed by another program since the first read.
struct TStoredCheck {
  uint32_t crc_at_start = 0;  // CRC-32 of the source bytes before the block
  // From this position on (a count of source bytes, not before the block's start) the
  // block's bytes are still at hand in buffered; those before it have left the input
  // buffer, and crc_at_middle is the CRC-32 of the source bytes before it.
  int64_t middle = 0;
  uint32_t crc_at_middle = 0;
  const uint8_t* buffered = nullptr;
};

class TDeflateBlockWriter {
 public:
  // Stored blocks read their bytes again from source, whose position source_origin holds
  // the first byte of the deflated data; the source is put back afterwards.
  TDeflateBlockWriter(TDeflateBitWriter& out, Stream& source, int64_t source_origin);
  ~TDeflateBlockWriter();

  // Writes the block; final marks the last block of the stream. A stored block whose
  // bytes read again disagree with check raises EDeflateError. Returns the kind used.
  TDeflateBlockKind Write(const TDeflateBlock& block, bool final, const TStoredCheck& check);

 private:
  // The dynamic codes of one block and the sizes that decide its kind.
  struct Plan;

  void BuildDynamic(const TDeflateBlock& block, Plan& plan) const;
  static uint64_t FixedBits(const TDeflateBlock& block);
  void WriteStored(const TDeflateBlock& block, bool final, const TStoredCheck& check);
  void WriteFixed(const TDeflateBlock& block, bool final);
  void WriteDynamic(const TDeflateBlock& block, const Plan& plan, bool final);
  void WriteTokens(const TDeflateBlock& block, const uint8_t* literal_lengths,
                   const uint16_t* literal_codes, const uint8_t* distance_lengths,
                   const uint16_t* distance_codes);

  TDeflateBitWriter& out_;
  Stream& source_;
  int64_t source_origin_;
  std::unique_ptr<uint8_t[]> stored_piece_;
  std::unique_ptr<Plan> plan_;
};

}  // namespace orv
