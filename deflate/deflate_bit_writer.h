// TDeflateBitWriter: packs codes into bytes, least significant bit first, and passes
// them to the target stream through a 16 KiB output buffer.
#pragma once

#include <cassert>
#include <cstdint>
#include <cstring>

#include "deflate/stream.h"

namespace orv {

class TDeflateBitWriter {
 public:
  explicit TDeflateBitWriter(Stream& target) : target_(target) {}
  TDeflateBitWriter(const TDeflateBitWriter&) = delete;
  TDeflateBitWriter& operator=(const TDeflateBitWriter&) = delete;

  // Appends the count (at most 32) low bits of value; value has no higher bits set.
  void PutBits(uint64_t value, unsigned count) {
    assert(count <= 32 && value >> count == 0);
    pending_ |= value << filled_;
    filled_ += count;
    if (filled_ >= 32) {
      if (used_ + 4 > kBufferSize) FlushBuffer();
      uint32_t word = uint32_t(pending_);
      StoreLittle32(buffer_ + used_, word);
      used_ += 4;
      pending_ >>= 32;
      filled_ -= 32;
    }
  }

  // Pads with zero bits up to the next byte boundary.
  void AlignToByte();
  // Appends whole bytes; the writer must be at a byte boundary.
  void PutBytes(const void* data, size_t count);
  // Pads to a byte boundary and writes everything held to the target.
  void Finish();

 private:
  static constexpr size_t kBufferSize = 16384;

  static void StoreLittle32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
  }
  // Moves the whole bytes of the accumulator into the buffer.
  void DrainWholeBytes();
  // Writes the buffer to the target; a target that takes fewer bytes is an error.
  void FlushBuffer();

  Stream& target_;
  uint64_t pending_ = 0;  // bits not yet in the buffer, the oldest at bit 0
  unsigned filled_ = 0;   // number of bits in pending_, below 32 between calls
  size_t used_ = 0;
  uint8_t buffer_[kBufferSize];
};

}  // namespace orv
