#include "deflate/deflate_pieces.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <future>
#include <memory>
#include <optional>
#include <vector>

#include "crc32/crc32.h"
#include "deflate/deflate.h"
#include "deflate/deflate_tables.h"
#include "deflate/thread_pool.h"
#include "platform/cores.h"

namespace orv {
namespace {

// A read-only stream over bytes in memory.
class TMemorySource : public Stream {
 public:
  TMemorySource(const uint8_t* data, size_t size) : data_(data), size_(int64_t(size)) {}
  size_t Read(void* buffer, size_t count) override {
    size_t n = size_t(std::min<int64_t>(int64_t(count), size_ - position_));
    std::memcpy(buffer, data_ + position_, n);
    position_ += int64_t(n);
    return n;
  }
  size_t Write(const void*, size_t) override { return 0; }
  int64_t Seek(int64_t position) override {
    position_ = std::clamp<int64_t>(position, 0, size_);
    return position_;
  }
  int64_t Position() override { return position_; }
  int64_t Size() override { return size_; }

 private:
  const uint8_t* data_;
  int64_t size_;
  int64_t position_ = 0;
};

// A write-only stream that appends to a byte vector.
class TMemoryTarget : public Stream {
 public:
  explicit TMemoryTarget(std::vector<uint8_t>& bytes) : bytes_(bytes) {}
  size_t Read(void*, size_t) override { return 0; }
  size_t Write(const void* buffer, size_t count) override {
    const uint8_t* p = static_cast<const uint8_t*>(buffer);
    bytes_.insert(bytes_.end(), p, p + count);
    return count;
  }
  int64_t Seek(int64_t) override { return int64_t(bytes_.size()); }
  int64_t Position() override { return int64_t(bytes_.size()); }
  int64_t Size() override { return int64_t(bytes_.size()); }

 private:
  std::vector<uint8_t>& bytes_;
};

// One piece: the window bytes before it, then its own bytes; its deflated form and
// the CRC-32 of its own bytes once deflated.
struct TPiece {
  std::unique_ptr<uint8_t[]> input;  // left uninitialized: every byte used is read
  size_t size = 0;                   // of input: primed + the piece's own bytes
  uint32_t primed = 0;
  bool final = false;
  std::vector<uint8_t> output;
  uint32_t crc = 0;
  std::future<void> done;

  uint64_t Length() const { return size - primed; }
};

void DeflateOne(TPiece& piece, TDeflationOption option) {
  TMemorySource source(piece.input.get(), piece.size);
  TMemoryTarget target(piece.output);
  // Room for the stored form, the largest a piece can take, so the vector never moves;
  // only the pages written to take memory.
  piece.output.reserve(piece.size + piece.size / 64 + 64);
  piece.crc = DeflatePiece(source, target, option, piece.primed, piece.final);
}

// Reads up to count bytes, again and again until count or a read that gives nothing.
size_t ReadFull(Stream& source, uint8_t* to, size_t count) {
  size_t got = 0;
  while (got < count) {
    size_t n = source.Read(to + got, count - got);
    if (n == 0) break;
    got += n;
  }
  return got;
}

}  // namespace

uint32_t DeflateInPieces(Stream& source, Stream& target, TDeflationOption option, int threads) {
  if (threads <= 0) threads = OnlineCores();
  const size_t most_held = 2 * size_t(threads) + 1;

  std::deque<std::unique_ptr<TPiece>> held;
  // Started with the second piece; declared after the pieces so that its threads stop
  // before the pieces go.
  std::optional<TThreadPool> pool;
  uint32_t crc = 0;

  auto write = [&](const TPiece& piece) {
    if (target.Write(piece.output.data(), piece.output.size()) != piece.output.size()) {
      throw EDeflateError("could not write to the output stream [DeflateInPieces]");
    }
    crc = Crc32Combine(crc, piece.crc, piece.Length());
  };
  // Writes the oldest piece once deflated.
  auto write_oldest = [&] {
    held.front()->done.get();
    write(*held.front());
    held.pop_front();
  };

  // The next piece is read before the current one is handed out, to know whether the
  // current one is the last.
  std::vector<uint8_t> window;
  auto read_piece = [&] {
    auto piece = std::make_unique<TPiece>();
    piece->primed = uint32_t(window.size());
    piece->input.reset(new uint8_t[window.size() + kDeflatePieceSize]);
    std::copy(window.begin(), window.end(), piece->input.get());
    size_t got = ReadFull(source, piece->input.get() + window.size(), kDeflatePieceSize);
    piece->size = window.size() + got;
    const uint8_t* end = piece->input.get() + piece->size;
    window.assign(end - std::min<size_t>(piece->size, deflate::kWindowSize), end);
    return piece;
  };

  std::unique_ptr<TPiece> current = read_piece();
  for (;;) {
    std::unique_ptr<TPiece> next = current->Length() == 0 ? nullptr : read_piece();
    if (next && next->Length() == 0) next.reset();
    current->final = next == nullptr;
    if (current->final && held.empty()) {
      // A source of one piece, the usual small file, needs no other thread.
      DeflateOne(*current, option);
      write(*current);
      return crc;
    }
    if (!pool) pool.emplace(threads);
    while (held.size() >= most_held) write_oldest();
    TPiece* handed = current.get();
    handed->done = pool->Submit([handed, option] { DeflateOne(*handed, option); });
    held.push_back(std::move(current));
    if (!next) break;
    current = std::move(next);
  }
  while (!held.empty()) write_oldest();
  return crc;
}

}  // namespace orv
