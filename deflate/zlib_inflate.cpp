// The independent decoder of the Windows build: zlib's raw inflate, in the test process,
// over the same files the Linux build hands to Python.
#include <zlib.h>

#include "deflate/independent_inflate.h"
#include "platform/env.h"

namespace orv {
namespace {

// Inflates one raw deflate stream that must fill deflated exactly; the error otherwise.
std::string InflateRaw(std::string_view deflated, std::string* inflated) {
  z_stream stream = {};
  if (inflateInit2(&stream, -15) != Z_OK) return "inflateInit2 failed";
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(deflated.data()));
  stream.avail_in = static_cast<uInt>(deflated.size());
  std::string chunk(1 << 16, '\0');
  int code = Z_OK;
  while (code == Z_OK) {
    stream.next_out = reinterpret_cast<Bytef*>(chunk.data());
    stream.avail_out = static_cast<uInt>(chunk.size());
    code = inflate(&stream, Z_NO_FLUSH);
    inflated->append(chunk.data(), chunk.size() - stream.avail_out);
    if (code == Z_BUF_ERROR && stream.avail_in == 0) break;
  }
  std::string error;
  if (code == Z_BUF_ERROR) {
    error = "the deflate stream has no final block";
  } else if (code != Z_STREAM_END) {
    error = stream.msg ? stream.msg : "inflate failed with code " + std::to_string(code);
  } else if (stream.avail_in != 0) {
    error = "bytes after the end of the deflate stream";
  }
  inflateEnd(&stream);
  return error;
}

}  // namespace

InflateResult InflateFile(const std::string&, const std::string& deflated_path,
                          const std::string& inflated_path) {
  Env* env = Env::Current();
  InflateResult result;
  std::string deflated;
  std::string reason;
  if (!env->ReadFile(deflated_path, &deflated, &reason)) {
    result.error = "cannot read " + deflated_path + ": " + reason;
    return result;
  }
  std::string inflated;
  result.error = InflateRaw(deflated, &inflated);
  if (!result.error.empty()) return result;
  if (!inflated_path.empty() && !env->WriteFileAtomic(inflated_path, inflated, &reason)) {
    result.error = "cannot write " + inflated_path + ": " + reason;
    return result;
  }
  result.size = static_cast<int64_t>(inflated.size());
  result.crc = static_cast<uint32_t>(crc32(0L, reinterpret_cast<const Bytef*>(inflated.data()),
                                           static_cast<uInt>(inflated.size())));
  result.ok = true;
  return result;
}

}  // namespace orv
