#include "zip_testing/zip_test_support.h"

#include "platform/env.h"

namespace orv {

std::string ReadAll(const std::string& path) {
  std::string contents;
  Env::Current()->ReadFile(path, &contents);
  return contents;
}

std::vector<WrittenEntry> ReadEntries(const std::string& archive) {
  std::string bytes = ReadAll(archive);
  std::vector<WrittenEntry> entries;
  if (bytes.size() < kEndRecordSize) return entries;
  const char* end = bytes.data() + bytes.size() - kEndRecordSize;
  if (GetLittle32(end) != kEndRecordSignature) return entries;
  uint64_t count = GetLittle16(end + 10);
  uint64_t offset = GetLittle32(end + 16);
  if (count == kMax16 || offset == kMax32) {
    const char* zip64 = bytes.data() + GetLittle64(end - kZip64LocatorSize + 8);
    count = GetLittle64(zip64 + 32);
    offset = GetLittle64(zip64 + 48);
  }
  std::string_view rest(bytes);
  rest.remove_prefix(offset);
  for (uint64_t i = 0; i < count; ++i) {
    WrittenEntry entry;
    size_t used = TZipDirectoryFileHeader::Parse(rest, &entry.central);
    if (used == 0) break;
    rest.remove_prefix(used);
    const char* local = bytes.data() + entry.central.local_header_offset;
    size_t local_size = kLocalHeaderSize + GetLittle16(local + 26) + GetLittle16(local + 28);
    entry.local.assign(local, local_size);
    entry.data.assign(local + local_size, entry.central.compressed_size);
    entries.push_back(std::move(entry));
  }
  return entries;
}

}  // namespace orv
