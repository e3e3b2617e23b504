// TDeflateInput: the encoder's sliding input buffer. It holds the 32 KiB window behind
// the current position, the longest match ahead of it, and 16 KiB to read ahead; it is
// filled from the source in large reads. It sums the CRC-32 of the input as bytes
// leave the buffer and as the encoder asks for it at each block's end, so every byte is
// summed once and the sum at every block boundary is known.
#pragma once

#include <cassert>
#include <cstdint>
#include <memory>

#include "crc32/crc32.h"
#include "deflate/deflate_tables.h"
#include "deflate/stream.h"

namespace orv {

class TDeflateInput {
 public:
  static constexpr uint32_t kReadAhead = 16384;
  static constexpr uint32_t kBufferSize = deflate::kWindowSize + deflate::kMaxMatch + kReadAhead;
  // The buffer slides once the window behind the current position starts this far in.
  static constexpr uint32_t kSlideAt = deflate::kWindowSize + kReadAhead;

  // Reads the first bufferful from source.
  explicit TDeflateInput(Stream& source);

  // The buffered bytes; a few zero bytes beyond Available() may be read by word-wide
  // comparisons but never count.
  const uint8_t* Data() const { return buffer_.get(); }
  uint32_t Available() const { return available_; }
  // Source bytes (from where deflating began) before Data()[0].
  int64_t Origin() const { return origin_; }

  // The CRC-32 of the source bytes before buffer index `index`, which is not below the
  // index of the last call (and not above Available()).
  uint32_t CrcThrough(uint32_t index) {
    assert(index <= available_);
    if (index > crc_index_) {
      crc_ = Crc32Update(crc_, buffer_.get() + crc_index_, index - crc_index_);
      crc_index_ = index;
    }
    return crc_;
  }
  // Starts the CRC-32 afresh at buffer index `index` (not above Available()): the
  // bytes before it are not summed.
  void StartCrcAt(uint32_t index) {
    assert(index <= available_);
    crc_ = 0;
    crc_index_ = index;
  }
  // The buffer index that the CRC-32 has reached, and its value there.
  uint32_t CrcIndex() const { return crc_index_; }
  uint32_t Crc() const { return crc_; }

  // Called with the current position p: when the window start p - 32768 lies kReadAhead
  // or more bytes into the buffer and the source has more, moves the bytes from the
  // window start on to the front and fills the buffer up again. Returns how far the
  // bytes moved down (0 when they did not).
  uint32_t SlideIfDue(uint32_t p) {
    if (p < kSlideAt || at_end_) return 0;
    return Slide(p - deflate::kWindowSize);
  }

 private:
  static constexpr uint32_t kPadding = 16;

  uint32_t Slide(uint32_t delta);
  void Fill();

  Stream& source_;
  std::unique_ptr<uint8_t[]> buffer_;
  uint32_t available_ = 0;
  bool at_end_ = false;
  uint32_t crc_ = 0;
  uint32_t crc_index_ = 0;
  int64_t origin_ = 0;
};

}  // namespace orv
