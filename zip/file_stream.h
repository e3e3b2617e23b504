// FileStream: a platform file seen as a Stream. Once the process is asked to stop
// (Env::StopRequested), a read raises EUserAbort instead, which ends an archive's writing.
#pragma once

#include <memory>

#include "deflate/stream.h"
#include "platform/env.h"

namespace orv {

class FileStream : public Stream {
 public:
  explicit FileStream(std::unique_ptr<File> file);

  size_t Read(void* buffer, size_t count) override;
  size_t Write(const void* buffer, size_t count) override;
  // The position reached; -1 when the file cannot be positioned there.
  int64_t Seek(int64_t position) override;
  int64_t Position() override { return position_; }
  int64_t Size() override;
  std::string LastError() override { return file_->LastError(); }

  File& file() { return *file_; }

 private:
  std::unique_ptr<File> file_;
  int64_t position_;  // kept here so that asking for it costs no system call
};

}  // namespace orv
