/*
 * TReader turns a file that another thread is still writing into a stream. Each Read returns
 * whatever bytes exist and otherwise waits on the owner's condition variable until Finish or the
 * poll time runs out, then tries again. The atomic state_ is shared between Finish and the reader,
 * and bytes_read_ carries progress to other threads. FileMatches opens the file again by path to
 * compare its size and CRC-32.
 */
#include "zip/growing_file.h"

#include <chrono>
#include <vector>

#include "crc32/crc32.h"
#include "platform/env.h"
#include "platform/error.h"
#include "zip/file_stream.h"

namespace orv {

class TGrowingFile::TReader : public Stream {
 public:
  TReader(TGrowingFile& owner, Stream& file) : owner_(owner), file_(file) {}

  size_t Read(void* buffer, size_t count) override {
    for (;;) {
      // The state is read before the file: bytes written before a completion are
      // then always found by the read after it.
      int state = owner_.state_.load();
      if (state == kFailed) throw EReadError("the producer of the file failed");
      size_t n = file_.Read(buffer, count);
      // A zero-byte read while the producer still writes only means nothing new has arrived yet.
      // End of file is reported only once the producer has completed.
      if (n != 0 || state == kCompleted) {
        owner_.bytes_read_ += int64_t(n);
        return n;
      }
      owner_.WaitForMore();
    }
  }
  size_t Write(const void*, size_t) override { return 0; }
  int64_t Seek(int64_t position) override {
    int64_t reached = file_.Seek(position);
    // A failed seek returns -1 and leaves the progress count as it was.
    if (reached >= 0) owner_.bytes_read_ = reached;
    return reached;
  }
  int64_t Position() override { return file_.Position(); }
  int64_t Size() override { return file_.Size(); }

 private:
  TGrowingFile& owner_;
  Stream& file_;
};

TGrowingFile::TGrowingFile(std::string full_path, int poll_ms)
    : path_(std::move(full_path)), poll_ms_(poll_ms) {}

void TGrowingFile::Finish(bool completed) {
  {
    std::lock_guard<std::mutex> lock(wait_mutex_);
    state_ = completed ? kCompleted : kFailed;
  }
  finished_.notify_all();
}

void TGrowingFile::WaitForMore() {
  std::unique_lock<std::mutex> lock(wait_mutex_);
  // Finish sets the state under wait_mutex_, so the predicate can never miss a Finish that arrives
  // just before the wait begins.
  finished_.wait_for(lock, std::chrono::milliseconds(poll_ms_),
                     [this] { return state_.load() != kWriting; });
}

std::unique_ptr<Stream> TGrowingFile::Reader(Stream& file) {
  // Progress starts at the stream's current position, so bytes already passed before the reader
  // was made are counted.
  bytes_read_ = file.Position();
  return std::make_unique<TReader>(*this, file);
}

bool TGrowingFile::FileMatches(int64_t size, uint32_t crc) const {
  auto opened = Env::Current()->OpenFile(path_, OpenMode::kRead);
  if (!opened) return false;
  FileStream file(std::move(opened));
  // A size that differs already decides the answer, so nothing is read. The total is compared
  // again after reading because the file may change while it is read.
  if (file.Size() != size) return false;
  std::vector<char> buffer(1 << 20);
  uint32_t sum = 0;
  int64_t total = 0;
  for (;;) {
    size_t n = file.Read(buffer.data(), buffer.size());
    if (n == 0) break;
    sum = Crc32Update(sum, buffer.data(), n);
    total += int64_t(n);
  }
  return total == size && sum == crc;
}

}  // namespace orv
