#include "crypto/zip_aes.h"

#include <gcrypt.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace orv {
namespace {

// Key stream made at a time: 4096 AES blocks, handed to the library in one call so that
// its bulk code (AES-NI where the processor has it) does the work.
constexpr size_t kStreamBlocks = 4096;
constexpr size_t kBlockSize = 16;
constexpr size_t kSha1Size = 20;

[[noreturn]] void Fail(const char* what, gcry_error_t error) {
  throw ECryptoError(std::string(what) + ": " + gcry_strerror(error));
}

// libgcrypt is started once per process, before any other call into it.
void StartLibrary() {
  static std::once_flag started;
  std::call_once(started, [] {
    if (!gcry_check_version(GCRYPT_VERSION))
      throw ECryptoError("libgcrypt is older than built for");
    gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
    gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
  });
}

// Lays count bytes of key stream over data: eight bytes at a time, then the rest.
void XorInto(uint8_t* data, const uint8_t* key_stream, size_t count) {
  size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    uint64_t word, key;
    std::memcpy(&word, data + i, 8);
    std::memcpy(&key, key_stream + i, 8);
    word ^= key;
    std::memcpy(data + i, &word, 8);
  }
  for (; i < count; ++i) data[i] ^= key_stream[i];
}

}  // namespace

std::string Pbkdf2HmacSha1(std::string_view password, std::string_view salt, int iterations,
                           size_t length) {
  StartLibrary();
  std::string out(length, '\0');
  gcry_error_t error =
      gcry_kdf_derive(password.data(), password.size(), GCRY_KDF_PBKDF2, GCRY_MD_SHA1, salt.data(),
                      salt.size(), static_cast<unsigned long>(iterations), length, out.data());
  if (error) Fail("key derivation", error);
  return out;
}

std::string HmacSha1(std::string_view key, std::string_view data) {
  StartLibrary();
  gcry_mac_hd_t mac = nullptr;
  gcry_error_t error = gcry_mac_open(&mac, GCRY_MAC_HMAC_SHA1, 0, nullptr);
  if (error) Fail("HMAC-SHA1", error);
  std::string out(kSha1Size, '\0');
  size_t length = out.size();
  error = gcry_mac_setkey(mac, key.data(), key.size());
  if (!error) error = gcry_mac_write(mac, data.data(), data.size());
  if (!error) error = gcry_mac_read(mac, out.data(), &length);
  gcry_mac_close(mac);
  if (error) Fail("HMAC-SHA1", error);
  return out;
}

std::string StrongRandomBytes(size_t count) {
  StartLibrary();
  std::string out(count, '\0');
  gcry_randomize(out.data(), out.size(), GCRY_STRONG_RANDOM);
  return out;
}

ZipAesKeys DeriveZipAesKeys(std::string_view password, std::string_view salt) {
  const std::string derived =
      Pbkdf2HmacSha1(password, salt, kZipAesIterations, 2 * kZipAesKeySize + kZipAesCheckSize);
  return ZipAesKeys{derived.substr(0, kZipAesKeySize),
                    derived.substr(kZipAesKeySize, kZipAesKeySize),
                    derived.substr(2 * kZipAesKeySize)};
}

struct ZipAesCipher::Handles {
  gcry_cipher_hd_t cipher = nullptr;
  gcry_mac_hd_t mac = nullptr;
  ~Handles() {
    if (cipher) gcry_cipher_close(cipher);
    if (mac) gcry_mac_close(mac);
  }
};

ZipAesCipher::ZipAesCipher(const ZipAesKeys& keys, Direction direction)
    : handles_(std::make_unique<Handles>()),
      direction_(direction),
      stream_(new uint8_t[kStreamBlocks * kBlockSize]) {
  StartLibrary();
  // The counter blocks are encrypted one by one (ECB) and the result laid over the data:
  // the library's own counter mode counts big-endian, the format little-endian.
  gcry_error_t error =
      gcry_cipher_open(&handles_->cipher, GCRY_CIPHER_AES256, GCRY_CIPHER_MODE_ECB, 0);
  if (!error)
    error = gcry_cipher_setkey(handles_->cipher, keys.cipher_key.data(), keys.cipher_key.size());
  if (error) Fail("AES-256", error);
  error = gcry_mac_open(&handles_->mac, GCRY_MAC_HMAC_SHA1, 0, nullptr);
  if (!error) error = gcry_mac_setkey(handles_->mac, keys.mac_key.data(), keys.mac_key.size());
  if (error) Fail("HMAC-SHA1", error);
}

ZipAesCipher::~ZipAesCipher() = default;

void ZipAesCipher::Refill() {
  uint8_t* block = stream_.get();
  std::memset(block, 0, kStreamBlocks * kBlockSize);
  for (size_t i = 0; i < kStreamBlocks; ++i, block += kBlockSize) {
    uint64_t counter = next_block_++;
    for (int byte = 0; byte < 8; ++byte) block[byte] = static_cast<uint8_t>(counter >> (8 * byte));
  }
  gcry_error_t error =
      gcry_cipher_encrypt(handles_->cipher, stream_.get(), kStreamBlocks * kBlockSize, nullptr, 0);
  if (error) Fail("AES-256", error);
  stream_size_ = kStreamBlocks * kBlockSize;
  stream_used_ = 0;
}

void ZipAesCipher::Process(uint8_t* data, size_t count) {
  if (direction_ == Direction::kDecrypt && count > 0) {
    gcry_error_t error = gcry_mac_write(handles_->mac, data, count);
    if (error) Fail("HMAC-SHA1", error);
  }
  uint8_t* at = data;
  for (size_t left = count; left > 0;) {
    if (stream_used_ == stream_size_) Refill();
    const size_t n = std::min(left, stream_size_ - stream_used_);
    XorInto(at, stream_.get() + stream_used_, n);
    stream_used_ += n;
    at += n;
    left -= n;
  }
  if (direction_ == Direction::kEncrypt && count > 0) {
    gcry_error_t error = gcry_mac_write(handles_->mac, data, count);
    if (error) Fail("HMAC-SHA1", error);
  }
}

std::string ZipAesCipher::Code() {
  std::string out(kSha1Size, '\0');
  size_t length = out.size();
  gcry_error_t error = gcry_mac_read(handles_->mac, out.data(), &length);
  if (error) Fail("HMAC-SHA1", error);
  out.resize(kZipAesCodeSize);
  return out;
}

}  // namespace orv
