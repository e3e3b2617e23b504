#include "deflate/deflate_bit_writer.h"

#include <algorithm>
#include <cassert>

#include "deflate/deflate_types.h"

namespace orv {

void TDeflateBitWriter::AlignToByte() {
  filled_ = (filled_ + 7) & ~7u;
  DrainWholeBytes();
}

void TDeflateBitWriter::DrainWholeBytes() {
  while (filled_ >= 8) {
    if (used_ == kBufferSize) FlushBuffer();
    buffer_[used_++] = uint8_t(pending_);
    pending_ >>= 8;
    filled_ -= 8;
  }
}

void TDeflateBitWriter::PutBytes(const void* data, size_t count) {
  assert(filled_ % 8 == 0);
  DrainWholeBytes();
  const uint8_t* p = static_cast<const uint8_t*>(data);
  while (count > 0) {
    if (used_ == kBufferSize) FlushBuffer();
    size_t piece = std::min(count, kBufferSize - used_);
    std::memcpy(buffer_ + used_, p, piece);
    used_ += piece;
    p += piece;
    count -= piece;
  }
}

void TDeflateBitWriter::Finish() {
  AlignToByte();
  FlushBuffer();
}

void TDeflateBitWriter::FlushBuffer() {
  if (used_ == 0) return;
  if (target_.Write(buffer_, used_) != used_) {
    throw EDeflateError("could not write to the output stream [TDeflateBitWriter.FlushBuffer]");
  }
  used_ = 0;
}

}  // namespace orv
