#include "zip/file_stream.h"

#include "zip/zip_errors.h"

namespace orv {

FileStream::FileStream(std::unique_ptr<File> file)
    : file_(std::move(file)), position_(file_->Position()) {}

size_t FileStream::Read(void* buffer, size_t count) {
  // Compressing a large file takes long: a process told to stop gives up at the next read.
  if (Env::Current()->StopRequested()) throw EUserAbort();
  size_t done = file_->Read(buffer, count);
  position_ += static_cast<int64_t>(done);
  return done;
}

size_t FileStream::Write(const void* buffer, size_t count) {
  size_t done = file_->Write(buffer, count);
  position_ += static_cast<int64_t>(done);
  return done;
}

int64_t FileStream::Seek(int64_t position) {
  if (!file_->Seek(position)) {
    position_ = file_->Position();
    return -1;
  }
  position_ = position;
  return position_;
}

int64_t FileStream::Size() {
  return file_->Size();
}

}  // namespace orv
