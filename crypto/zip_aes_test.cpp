#include "crypto/zip_aes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orv {
namespace {

std::string Hex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

std::string Unhex(const std::string& hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    out += char(std::stoi(hex.substr(i, 2), nullptr, 16));
  return out;
}

// The published test vectors of PBKDF2-HMAC-SHA1 (RFC 6070) and HMAC-SHA1 (RFC 2202).
TEST(ZipAesTest, KeyDerivationAndHmacGiveThePublishedValues) {
  EXPECT_EQ(Hex(Pbkdf2HmacSha1("password", "salt", 1, 20)),
            "0c60c80f961f0e71f3a9b524af6012062fe037a6");
  EXPECT_EQ(Hex(Pbkdf2HmacSha1("password", "salt", 4096, 20)),
            "4b007901b765489abead49d926f721d065a429c1");
  EXPECT_EQ(Hex(Pbkdf2HmacSha1("passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt",
                               4096, 25)),
            "3d2eec4fe41c849b80c8d83662c0e44a8b291a964cf2f07038");
  EXPECT_EQ(Hex(HmacSha1(std::string(20, '\x0b'), "Hi There")),
            "b617318655057264e28bc0b6fb378c8ef146be00");
  EXPECT_EQ(Hex(HmacSha1("Jefe", "what do ya want for nothing?")),
            "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79");
}

// The keys are the derivation's 66 bytes in the format's order.
TEST(ZipAesTest, TheEntryKeysAreTheDerivedBytesInOrder) {
  const std::string salt = Unhex("000102030405060708090a0b0c0d0e0f");
  const std::string derived = Pbkdf2HmacSha1("secret", salt, 1000, 66);
  const ZipAesKeys keys = DeriveZipAesKeys("secret", salt);
  EXPECT_EQ(keys.cipher_key, derived.substr(0, 32));
  EXPECT_EQ(keys.mac_key, derived.substr(32, 32));
  EXPECT_EQ(keys.password_check, derived.substr(64, 2));
}

// Encrypting and decrypting in pieces of any size gives the bytes of one whole call;
// the code is the HMAC-SHA1 of the cipher text, and one changed byte changes it.
TEST(ZipAesTest, CounterModeRoundTripsInPiecesOfAnySizeAndTheCodeCoversTheCipherText) {
  const ZipAesKeys keys = DeriveZipAesKeys("pass word", StrongRandomBytes(kZipAesSaltSize));
  std::vector<uint8_t> plain(200000);
  for (size_t i = 0; i < plain.size(); ++i) plain[i] = uint8_t(i * 7 + i / 251);

  std::vector<uint8_t> whole = plain;
  ZipAesCipher one(keys, ZipAesCipher::Direction::kEncrypt);
  one.Process(whole.data(), whole.size());
  const std::string code = one.Code();
  ASSERT_EQ(code.size(), kZipAesCodeSize);
  EXPECT_NE(whole, plain);
  const std::string cipher_text(whole.begin(), whole.end());
  EXPECT_EQ(code, HmacSha1(keys.mac_key, cipher_text).substr(0, kZipAesCodeSize));

  // The same bytes in uneven pieces: the same cipher text and code.
  std::vector<uint8_t> pieces = plain;
  ZipAesCipher other(keys, ZipAesCipher::Direction::kEncrypt);
  for (size_t at = 0, step = 1; at < pieces.size(); at += step, step = step * 3 + 1) {
    other.Process(pieces.data() + at, std::min(step, pieces.size() - at));
  }
  EXPECT_EQ(pieces, whole);
  EXPECT_EQ(other.Code(), code);

  ZipAesCipher back(keys, ZipAesCipher::Direction::kDecrypt);
  back.Process(pieces.data(), 77);
  back.Process(pieces.data() + 77, pieces.size() - 77);
  EXPECT_EQ(pieces, plain);
  EXPECT_EQ(back.Code(), code);

  // One changed byte of cipher text changes the code.
  std::vector<uint8_t> changed = whole;
  changed[123456] ^= 1;
  ZipAesCipher spoilt(keys, ZipAesCipher::Direction::kDecrypt);
  spoilt.Process(changed.data(), changed.size());
  EXPECT_NE(spoilt.Code(), code);
}

// The key stream is AES-256 of the counter 1, 2, 3, ... written little-endian into a
// 16-byte block. The expected blocks are AES-256 (ECB) of these counter blocks under the
// key of FIPS-197's AES-256 example, computed apart from this code.
TEST(ZipAesTest, TheKeyStreamIsTheEncryptionOfTheLittleEndianCounterFromOne) {
  ZipAesKeys keys;
  keys.cipher_key = Unhex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
  keys.mac_key = std::string(kZipAesKeySize, '\0');
  std::vector<uint8_t> zeros(48, 0);
  ZipAesCipher cipher(keys, ZipAesCipher::Direction::kEncrypt);
  cipher.Process(zeros.data(), zeros.size());
  EXPECT_EQ(Hex(std::string(zeros.begin(), zeros.end())),
            "c7b519846a11411cd6ac07cb03f801a8"
            "4ef4b88bebd54953c37ffaf66efaca7b"
            "80c3017e8f89ab315ede32b11e48ab50");
}

}  // namespace
}  // namespace orv
