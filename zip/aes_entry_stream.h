// TAesEntryStream: the data of one entry as the zip format's AES extension lays it
// down, written into a target stream as the compressed bytes arrive: a fresh random
// salt and the password check value first, then the compressed bytes encrypted in
// order, and after them, once Finish is called, the authentication code. Nothing of
// the compressed bytes reaches the target unencrypted.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "crypto/zip_aes.h"
#include "deflate/stream.h"

namespace orv {

// The vendor versions of the AES extension: 1 keeps the CRC-32 in the headers, 2
// stores 0 there. Entries under kAesSmallEntry bytes take version 2, so that their
// CRC-32 gives away nothing of so few bytes.
inline constexpr uint16_t kAesVendorVersionWithCrc = 1;
inline constexpr uint16_t kAesVendorVersionWithoutCrc = 2;
inline constexpr uint64_t kAesSmallEntry = 20;
// The key strength of AES-256 in the subfield.
inline constexpr uint8_t kAesStrength256 = 3;

// The AES subfield's data for an entry compressed with method, of uncompressed_size
// bytes.
std::string AesExtraData(uint16_t method, uint64_t uncompressed_size);

class TAesEntryStream : public Stream {
 public:
  // Writes the salt and the password check value into target at its position; raises
  // EWriteError when target takes them not.
  TAesEntryStream(const std::string& password, Stream& target);

  // Encrypts the bytes and writes them into the target; fewer when the target took
  // fewer (whatever was taken stays counted in the code).
  size_t Write(const void* buffer, size_t count) override;
  // Writes the authentication code after the data; raises EWriteError when the target
  // takes it not.
  void Finish();

  size_t Read(void*, size_t) override { return 0; }
  // Only the position it is at: the bytes go out in order.
  int64_t Seek(int64_t) override { return target_.Position(); }
  int64_t Position() override { return target_.Position(); }
  int64_t Size() override { return target_.Size(); }
  std::string LastError() override { return target_.LastError(); }

 private:
  Stream& target_;
  std::unique_ptr<ZipAesCipher> cipher_;
  std::vector<uint8_t> buffer_;
};

}  // namespace orv
