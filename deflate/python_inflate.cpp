#include <sstream>

#include "deflate/independent_inflate.h"
#include "platform/env.h"

namespace orv {
namespace {

// Streams the input through Python's raw deflate decoder and prints "size crc" into the result
// file, or the reason for a failure. Anything after the end of the stream is an error.
constexpr const char* kScript = R"(import sys, zlib
source, result, target = sys.argv[1], sys.argv[2], sys.argv[3]
try:
    d = zlib.decompressobj(-15)
    size = 0
    crc = 0
    out = open(target, 'wb') if target else None
    with open(source, 'rb') as f:
        while True:
            chunk = f.read(1 << 20)
            if not chunk:
                break
            if d.eof:
                raise ValueError('bytes after the end of the deflate stream')
            data = d.decompress(chunk)
            size += len(data)
            crc = zlib.crc32(data, crc)
            if out:
                out.write(data)
            if d.unused_data:
                raise ValueError('bytes after the end of the deflate stream')
    data = d.flush()
    size += len(data)
    crc = zlib.crc32(data, crc)
    if out:
        out.write(data)
        out.close()
    if not d.eof:
        raise ValueError('the deflate stream has no final block')
    open(result, 'w').write('%d %d' % (size, crc))
except Exception as e:
    open(result, 'w').write('error ' + str(e))
)";

}  // namespace

InflateResult InflateFile(const std::string& folder, const std::string& deflated_path,
                          const std::string& inflated_path) {
  Env* env = Env::Current();
  InflateResult result;
  std::string script = folder + "/inflate.py";
  std::string answer = folder + "/inflate.result";
  if (!env->WriteFileAtomic(script, kScript)) {
    result.error = "cannot write the inflate script";
    return result;
  }
  env->RemoveFile(answer);
  int code = 0;
  std::string reason;
  if (!env->RunProcess({"python3", script, deflated_path, answer, inflated_path}, &code, &reason)) {
    result.error = "cannot run python3: " + reason;
    return result;
  }
  std::string text;
  if (code != 0 || !env->ReadFile(answer, &text)) {
    result.error = "python3 ended with code " + std::to_string(code);
    return result;
  }
  if (text.rfind("error ", 0) == 0) {
    result.error = text.substr(6);
    return result;
  }
  std::istringstream in(text);
  uint64_t crc = 0;
  in >> result.size >> crc;
  result.crc = uint32_t(crc);
  result.ok = !in.fail();
  if (!result.ok) result.error = "unreadable answer: " + text;
  return result;
}

}  // namespace orv
