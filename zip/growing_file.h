// TGrowingFile: a file that a producer (the server writing a backup) is still writing
// while the zip writer compresses it into an entry, so that compression overlaps the
// producer's work.
//
// The producer's side calls Finish once, from any thread, when the producer has ended
// and everything it wrote has reached the file (completed), or when it failed. The
// zip writer's side reads the file as far as it goes and waits for more until Finish,
// looking again every poll_ms and at once when Finish comes; after a failed producer a
// read raises EReadError, so the entry is left out. Once the producer completed and the entry is
// deflated, the file is checked: when its size or CRC-32 differs from the bytes
// compressed (it was rewritten behind the reader), the entry is compressed again from
// the file.
//
// Use: make one with the file's full path, hand it to TZipper::SetGrowingFile, add the
// file once it exists (AddMatchingFiles) and call WriteArchive on the compression
// thread, while the producer's thread calls Finish when the producer is done.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "deflate/stream.h"

namespace orv {

class TGrowingFile {
 public:
  // poll_ms: how long a read sleeps before it looks for more bytes again.
  explicit TGrowingFile(std::string full_path, int poll_ms = 50);

  const std::string& Path() const { return path_; }

  // The producer ended: completed when everything it wrote is in the file.
  void Finish(bool completed);

  // Bytes the zip writer has read so far (for progress; read from any thread).
  int64_t BytesRead() const { return bytes_read_.load(); }

  // A stream over file (open at its start) that waits for more bytes until Finish.
  std::unique_ptr<Stream> Reader(Stream& file);

  // Whether the file at Path() now holds exactly size bytes with this CRC-32.
  bool FileMatches(int64_t size, uint32_t crc) const;

 private:
  class TReader;
  enum State { kWriting, kCompleted, kFailed };

  // Waits poll_ms, or less when Finish comes meanwhile.
  void WaitForMore();

  std::string path_;
  int poll_ms_;
  std::atomic<int> state_{kWriting};
  // Wakes a reader that waits for more bytes when Finish comes.
  std::mutex wait_mutex_;
  std::condition_variable finished_;
  std::atomic<int64_t> bytes_read_{0};
};

}  // namespace orv
