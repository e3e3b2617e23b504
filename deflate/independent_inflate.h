// Test support: decodes raw deflate streams with a decoder written by nobody here, so that
// the tests check the encoder against an independent reader: Python's raw deflate decoder
// on Linux (python_inflate.cpp), zlib's inflate on Windows (zlib_inflate.cpp), where a
// test under Wine starts no Linux program.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace orv {

// What the independent decoder found in a deflated file.
struct InflateResult {
  bool ok = false;
  std::string error;  // why decoding failed, when it did
  int64_t size = 0;   // bytes decoded
  uint32_t crc = 0;   // their CRC-32, as the decoder's own library computes it
};

// Decodes the raw deflate stream in deflated_path (one complete stream, nothing after it).
// When inflated_path is not empty the decoded bytes are written there. On Linux runs
// python3 with a script placed in folder.
InflateResult InflateFile(const std::string& folder, const std::string& deflated_path,
                          const std::string& inflated_path = "");

// Decodes a deflated byte string through files in folder; sets *inflated.
InflateResult InflateBytes(const std::string& folder, std::string_view deflated,
                           std::string* inflated);

}  // namespace orv
