// Archives laid out as the zip tool lays them out, around data deflated by zlib: each
// file's local header (version 20, no flags, its time and date, CRC-32 and sizes), its
// data, then the central directory and the end record.
#include <zlib.h>

#include <cstdint>

#include "platform/env.h"
#include "platform/path.h"
#include "zip_testing/tool_archive.h"

namespace orv {
namespace {

void Put16(std::string& out, uint32_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}

void Put32(std::string& out, uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

// Raw deflate of data at zlib's default level; false when zlib refuses.
bool Deflated(const std::string& data, std::string* out) {
  z_stream stream = {};
  if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) !=
      Z_OK) {
    return false;
  }
  out->assign(deflateBound(&stream, static_cast<uLong>(data.size())), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out->data());
  stream.avail_out = static_cast<uInt>(out->size());
  const bool done = deflate(&stream, Z_FINISH) == Z_STREAM_END;
  out->resize(stream.total_out);
  deflateEnd(&stream);
  return done;
}

}  // namespace

bool WriteToolArchive(const std::string& folder, const std::string& archive,
                      const std::vector<std::string>& names, bool stored) {
  Env* env = Env::Default();
  std::string bytes, directory;
  for (const std::string& name : names) {
    std::string data;
    if (!env->ReadFile(JoinPath(folder, name), &data)) return false;
    std::string packed = data;
    if (!stored && !Deflated(data, &packed)) return false;
    const uint32_t crc = static_cast<uint32_t>(
        crc32(0L, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
    // 2024-03-05 14:05:08 in DOS form: the tests look at no entry's time.
    const uint32_t time = (14 << 11) | (5 << 5) | (8 / 2);
    const uint32_t date = ((2024 - 1980) << 9) | (3 << 5) | 5;
    const uint32_t offset = static_cast<uint32_t>(bytes.size());
    auto common = [&](std::string& out) {
      Put16(out, 20);
      Put16(out, 0);
      Put16(out, stored ? 0 : 8);
      Put16(out, time);
      Put16(out, date);
      Put32(out, crc);
      Put32(out, static_cast<uint32_t>(packed.size()));
      Put32(out, static_cast<uint32_t>(data.size()));
      Put16(out, static_cast<uint32_t>(name.size()));
      Put16(out, 0);
    };
    Put32(bytes, 0x04034b50);
    common(bytes);
    bytes += name + packed;
    Put32(directory, 0x02014b50);
    Put16(directory, 20);
    common(directory);
    Put16(directory, 0);     // comment length
    Put16(directory, 0);     // disk number
    Put16(directory, 0);     // internal attributes
    Put32(directory, 0x20);  // archive bit
    Put32(directory, offset);
    directory += name;
  }
  const uint32_t directory_at = static_cast<uint32_t>(bytes.size());
  bytes += directory;
  Put32(bytes, 0x06054b50);
  Put16(bytes, 0);
  Put16(bytes, 0);
  Put16(bytes, static_cast<uint32_t>(names.size()));
  Put16(bytes, static_cast<uint32_t>(names.size()));
  Put32(bytes, static_cast<uint32_t>(directory.size()));
  Put32(bytes, directory_at);
  Put16(bytes, 0);
  return env->WriteFileAtomic(JoinPath(folder, archive), bytes);
}

}  // namespace orv
