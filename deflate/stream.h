// Stream: a seekable sequence of bytes. The deflate encoder reads an entry's bytes from
// one and writes its output into another; the zip writer's files, archives and staging
// buffers are streams too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace orv {

class Stream {
 public:
  virtual ~Stream() = default;
  // Reads up to count bytes; fewer only at the end of the stream.
  virtual size_t Read(void* buffer, size_t count) = 0;
  // Writes count bytes; fewer means the stream could not take more (a full disk).
  virtual size_t Write(const void* buffer, size_t count) = 0;
  // Moves to an absolute position and returns the position reached.
  virtual int64_t Seek(int64_t position) = 0;
  virtual int64_t Position() = 0;
  virtual int64_t Size() = 0;
  // The system's reason for the last read or write that fell short; empty when the
  // stream has none to give.
  virtual std::string LastError() { return std::string(); }
};

}  // namespace orv
