#include "deflate/deflate_input.h"

#include <cstring>

namespace orv {

TDeflateInput::TDeflateInput(Stream& source)
    : source_(source), buffer_(new uint8_t[kBufferSize + kPadding]()) {
  Fill();
}

uint32_t TDeflateInput::Slide(uint32_t delta) {
  CrcThrough(delta);
  crc_index_ -= delta;
  std::memmove(buffer_.get(), buffer_.get() + delta, available_ - delta);
  available_ -= delta;
  origin_ += delta;
  Fill();
  return delta;
}

void TDeflateInput::Fill() {
  while (available_ < kBufferSize) {
    size_t n = source_.Read(buffer_.get() + available_, kBufferSize - available_);
    if (n == 0) {
      at_end_ = true;
      // Bytes past the end take part in word-wide comparisons; keep them defined.
      std::memset(buffer_.get() + available_, 0, kBufferSize + kPadding - available_);
      return;
    }
    available_ += uint32_t(n);
  }
}

}  // namespace orv
