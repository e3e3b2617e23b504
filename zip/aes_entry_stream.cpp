#include "zip/aes_entry_stream.h"

#include <algorithm>
#include <cstring>

#include "platform/error.h"
#include "zip/zip_records.h"

namespace orv {
namespace {

// The bytes are encrypted in a buffer of this size on their way to the target.
constexpr size_t kPieceSize = 256 * 1024;

void WriteWhole(Stream& target, const std::string& bytes) {
  if (target.Write(bytes.data(), bytes.size()) != bytes.size()) {
    const std::string reason = target.LastError();
    throw EWriteError(reason.empty() ? "Stream write error" : "Stream write error: " + reason);
  }
}

}  // namespace

std::string AesExtraData(uint16_t method, uint64_t uncompressed_size) {
  std::string data;
  PutLittle16(data, uncompressed_size < kAesSmallEntry ? kAesVendorVersionWithoutCrc
                                                       : kAesVendorVersionWithCrc);
  data += "AE";
  data += static_cast<char>(kAesStrength256);
  PutLittle16(data, method);
  return data;
}

TAesEntryStream::TAesEntryStream(const std::string& password, Stream& target)
    : target_(target), buffer_(kPieceSize) {
  const std::string salt = StrongRandomBytes(kZipAesSaltSize);
  const ZipAesKeys keys = DeriveZipAesKeys(password, salt);
  cipher_ = std::make_unique<ZipAesCipher>(keys, ZipAesCipher::Direction::kEncrypt);
  WriteWhole(target_, salt + keys.password_check);
}

size_t TAesEntryStream::Write(const void* buffer, size_t count) {
  const uint8_t* from = static_cast<const uint8_t*>(buffer);
  size_t written = 0;
  while (written < count) {
    const size_t n = std::min(count - written, buffer_.size());
    std::memcpy(buffer_.data(), from + written, n);
    cipher_->Process(buffer_.data(), n);
    const size_t taken = target_.Write(buffer_.data(), n);
    written += taken;
    if (taken != n) break;
  }
  return written;
}

void TAesEntryStream::Finish() {
  WriteWhole(target_, cipher_->Code());
}

}  // namespace orv
