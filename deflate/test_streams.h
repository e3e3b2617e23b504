// Test support: streams held in memory, a stream over an open file for output too
// large to hold in memory, and one that only counts what is written.
#pragma once

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include "deflate/stream.h"
#include "platform/env.h"

namespace orv {

// A stream over a string. Writes beyond write_limit bytes are refused (a full disk).
class StringStream : public Stream {
 public:
  StringStream() = default;
  explicit StringStream(std::string data) : data_(std::move(data)) {}

  size_t Read(void* buffer, size_t count) override {
    if (position_ >= int64_t(data_.size())) return 0;
    size_t n = std::min(count, data_.size() - size_t(position_));
    std::memcpy(buffer, data_.data() + position_, n);
    position_ += int64_t(n);
    return n;
  }
  size_t Write(const void* buffer, size_t count) override {
    if (position_ >= write_limit) return 0;
    size_t n = size_t(std::min<int64_t>(int64_t(count), write_limit - position_));
    if (size_t(position_) + n > data_.size()) data_.resize(size_t(position_) + n);
    std::memcpy(data_.data() + position_, buffer, n);
    position_ += int64_t(n);
    return n;
  }
  int64_t Seek(int64_t position) override {
    position_ = std::max<int64_t>(0, position);
    return position_;
  }
  int64_t Position() override { return position_; }
  int64_t Size() override { return int64_t(data_.size()); }

  const std::string& data() const { return data_; }
  std::string& data() { return data_; }
  int64_t write_limit = std::numeric_limits<int64_t>::max();

 private:
  std::string data_;
  int64_t position_ = 0;
};

// A stream over an open file: reads, writes and seeks go to the file as they come.
class FileTestStream : public Stream {
 public:
  explicit FileTestStream(std::unique_ptr<File> file) : file_(std::move(file)) {}

  size_t Read(void* buffer, size_t count) override { return file_->Read(buffer, count); }
  size_t Write(const void* buffer, size_t count) override { return file_->Write(buffer, count); }
  int64_t Seek(int64_t position) override { return file_->Seek(position) ? position : -1; }
  int64_t Position() override { return file_->Position(); }
  int64_t Size() override { return file_->Size(); }
  std::string LastError() override { return file_->LastError(); }

 private:
  std::unique_ptr<File> file_;
};

// Counts the bytes written and keeps none.
class CountingStream : public Stream {
 public:
  size_t Read(void*, size_t) override { return 0; }
  size_t Write(const void*, size_t count) override {
    size_ += int64_t(count);
    return count;
  }
  int64_t Seek(int64_t position) override { return position; }
  int64_t Position() override { return size_; }
  int64_t Size() override { return size_; }

 private:
  int64_t size_ = 0;
};

}  // namespace orv
