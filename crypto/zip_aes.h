// The cryptography of the zip format's AES extension, over libgcrypt: the keys of an
// entry derived from the password and the entry's salt (PBKDF2-HMAC-SHA1 with 1000
// iterations: the AES-256 key, the HMAC-SHA1 key and the 2-byte password check value),
// AES-256 in counter mode with the format's little-endian counter that starts at 1,
// the HMAC-SHA1 of the encrypted bytes cut to 10 bytes, and random salts from
// libgcrypt's strong random source. The zip framing around them is the zip folder's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/error.h"

namespace orv {

// libgcrypt could not be started or refused a call.
ORV_DECLARE_ERROR(ECryptoError, Error);

inline constexpr size_t kZipAesSaltSize = 16;  // AES-256's salt
inline constexpr size_t kZipAesKeySize = 32;
inline constexpr size_t kZipAesCheckSize = 2;  // the password check value
inline constexpr size_t kZipAesCodeSize = 10;  // the authentication code after the data
inline constexpr int kZipAesIterations = 1000;
// What encryption adds to an entry's data: salt and check value before, code after.
inline constexpr size_t kZipAesOverhead = kZipAesSaltSize + kZipAesCheckSize + kZipAesCodeSize;

// PBKDF2 with HMAC-SHA1: length bytes derived from password and salt.
std::string Pbkdf2HmacSha1(std::string_view password, std::string_view salt, int iterations,
                           size_t length);
// HMAC-SHA1 of data under key: 20 bytes.
std::string HmacSha1(std::string_view key, std::string_view data);
// count bytes from libgcrypt's strong random source.
std::string StrongRandomBytes(size_t count);

// The keys of one entry.
struct ZipAesKeys {
  std::string cipher_key;      // kZipAesKeySize bytes
  std::string mac_key;         // kZipAesKeySize bytes
  std::string password_check;  // kZipAesCheckSize bytes
};
ZipAesKeys DeriveZipAesKeys(std::string_view password, std::string_view salt);

// One entry's data, encrypted or decrypted in order, in pieces of any size. The code
// is over the encrypted bytes: those written when encrypting, those read when
// decrypting. Not for use from two threads at once.
class ZipAesCipher {
 public:
  enum class Direction { kEncrypt, kDecrypt };
  ZipAesCipher(const ZipAesKeys& keys, Direction direction);
  ~ZipAesCipher();
  ZipAesCipher(const ZipAesCipher&) = delete;
  ZipAesCipher& operator=(const ZipAesCipher&) = delete;

  // Encrypts or decrypts count bytes at data in place.
  void Process(uint8_t* data, size_t count);
  // The authentication code of every byte processed: kZipAesCodeSize bytes. Ends the
  // cipher's use.
  std::string Code();

 private:
  void Refill();

  struct Handles;
  std::unique_ptr<Handles> handles_;
  Direction direction_;
  uint64_t next_block_ = 1;  // the format's counter starts at 1
  std::unique_ptr<uint8_t[]> stream_;
  size_t stream_size_ = 0;
  size_t stream_used_ = 0;
};

}  // namespace orv
