#include "zip/zip_records.h"

#include <algorithm>

#include "zip/zip_errors.h"

namespace orv {

void PutLittle16(std::string& out, uint16_t value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>(value >> 8));
}

void PutLittle32(std::string& out, uint32_t value) {
  PutLittle16(out, static_cast<uint16_t>(value & 0xFFFF));
  PutLittle16(out, static_cast<uint16_t>(value >> 16));
}

void PutLittle64(std::string& out, uint64_t value) {
  PutLittle32(out, static_cast<uint32_t>(value & 0xFFFFFFFF));
  PutLittle32(out, static_cast<uint32_t>(value >> 32));
}

uint16_t GetLittle16(const char* at) {
  const auto* b = reinterpret_cast<const unsigned char*>(at);
  return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

uint32_t GetLittle32(const char* at) {
  return GetLittle16(at) | (static_cast<uint32_t>(GetLittle16(at + 2)) << 16);
}

uint64_t GetLittle64(const char* at) {
  return GetLittle32(at) | (static_cast<uint64_t>(GetLittle32(at + 4)) << 32);
}

namespace {

uint32_t Clamp32(uint64_t value) {
  return static_cast<uint32_t>(std::min(value, kMax32));
}

// Calls visit(id, start of the subfield, data size) for each whole subfield.
template <typename Visit>
void ForEachSubfield(const std::string& bytes, Visit visit) {
  size_t at = 0;
  while (at + 4 <= bytes.size()) {
    uint16_t id = GetLittle16(bytes.data() + at);
    uint16_t size = GetLittle16(bytes.data() + at + 2);
    if (at + 4 + size > bytes.size()) break;
    if (!visit(id, at, size)) break;
    at += 4 + size;
  }
}

}  // namespace

std::optional<std::string_view> TExtraField::Find(uint16_t id) const {
  std::optional<std::string_view> found;
  ForEachSubfield(bytes_, [&](uint16_t sub_id, size_t at, uint16_t size) {
    if (sub_id != id) return true;
    found = std::string_view(bytes_).substr(at + 4, size);
    return false;
  });
  return found;
}

void TExtraField::Put(uint16_t id, std::string_view data) {
  bool replaced = false;
  ForEachSubfield(bytes_, [&](uint16_t sub_id, size_t at, uint16_t size) {
    if (sub_id != id || size != data.size()) return true;
    bytes_.replace(at + 4, size, data);
    replaced = true;
    return false;
  });
  if (replaced) return;
  Remove(id);
  PutLittle16(bytes_, id);
  PutLittle16(bytes_, static_cast<uint16_t>(data.size()));
  bytes_.append(data);
}

void TExtraField::Remove(uint16_t id) {
  std::string kept;
  size_t end = 0;
  ForEachSubfield(bytes_, [&](uint16_t sub_id, size_t at, uint16_t size) {
    if (sub_id != id) kept.append(bytes_, at, 4 + size);
    end = at + 4 + size;
    return true;
  });
  // Trailing bytes too short to be a subfield are kept as they were.
  kept.append(bytes_, end, std::string::npos);
  bytes_ = std::move(kept);
}

uint16_t VersionNeeded(const TZipDirectoryFileHeader& central) {
  if (central.extra.Find(kAesExtraId)) return kVersionAes;
  if (central.extra.Find(kZip64ExtraId)) return 45;
  bool folder =
      (central.external_attributes & 0x10) != 0 ||
      (!central.name.empty() && (central.name.back() == '/' || central.name.back() == '\\'));
  if (folder || central.method >= 7) return 20;
  return 10;
}

void TZipDirectoryFileHeader::ApplyZip64AndVersion() {
  std::string zip64;
  if (uncompressed_size >= kMax32) PutLittle64(zip64, uncompressed_size);
  if (compressed_size >= kMax32) PutLittle64(zip64, compressed_size);
  if (local_header_offset >= kMax32) PutLittle64(zip64, local_header_offset);
  if (zip64.empty()) {
    extra.Remove(kZip64ExtraId);
  } else {
    extra.Put(kZip64ExtraId, zip64);
  }
  version_needed = VersionNeeded(*this);
}

std::string TZipDirectoryFileHeader::Serialize() const {
  std::string out;
  out.reserve(kCentralHeaderSize + name.size() + extra.bytes().size() + comment.size());
  PutLittle32(out, kCentralHeaderSignature);
  PutLittle16(out, version_made_by);
  PutLittle16(out, version_needed);
  PutLittle16(out, flags);
  PutLittle16(out, method);
  PutLittle16(out, time);
  PutLittle16(out, date);
  PutLittle32(out, crc32);
  PutLittle32(out, Clamp32(compressed_size));
  PutLittle32(out, Clamp32(uncompressed_size));
  PutLittle16(out, static_cast<uint16_t>(name.size()));
  PutLittle16(out, static_cast<uint16_t>(extra.bytes().size()));
  PutLittle16(out, static_cast<uint16_t>(comment.size()));
  PutLittle16(out, static_cast<uint16_t>(std::min<uint64_t>(disk_number_start, kMax16)));
  PutLittle16(out, internal_attributes);
  PutLittle32(out, external_attributes);
  PutLittle32(out, Clamp32(local_header_offset));
  out += name;
  out += extra.bytes();
  out += comment;
  return out;
}

size_t TZipDirectoryFileHeader::Parse(std::string_view data, TZipDirectoryFileHeader* h) {
  if (data.size() < 4) return 0;
  const char* p = data.data();
  if (GetLittle32(p) != kCentralHeaderSignature) throw EZipInvalid();
  if (data.size() < kCentralHeaderSize) return 0;
  size_t name_length = GetLittle16(p + 28);
  size_t extra_length = GetLittle16(p + 30);
  size_t comment_length = GetLittle16(p + 32);
  size_t total = kCentralHeaderSize + name_length + extra_length + comment_length;
  if (data.size() < total) return 0;
  h->version_made_by = GetLittle16(p + 4);
  h->version_needed = GetLittle16(p + 6);
  h->flags = GetLittle16(p + 8);
  h->method = GetLittle16(p + 10);
  h->time = GetLittle16(p + 12);
  h->date = GetLittle16(p + 14);
  h->crc32 = GetLittle32(p + 16);
  h->compressed_size = GetLittle32(p + 20);
  h->uncompressed_size = GetLittle32(p + 24);
  h->disk_number_start = GetLittle16(p + 34);
  h->internal_attributes = GetLittle16(p + 36);
  h->external_attributes = GetLittle32(p + 38);
  h->local_header_offset = GetLittle32(p + 42);
  h->name.assign(p + kCentralHeaderSize, name_length);
  h->extra = TExtraField(std::string(p + kCentralHeaderSize + name_length, extra_length));
  h->comment.assign(p + kCentralHeaderSize + name_length + extra_length, comment_length);
  // The Zip64 subfield holds, in this order, exactly the values whose fields overflowed.
  if (auto zip64 = h->extra.Find(kZip64ExtraId)) {
    size_t at = 0;
    auto take64 = [&](uint64_t* value) {
      if (*value != kMax32) return;
      if (at + 8 > zip64->size()) throw EZipInvalid();
      *value = GetLittle64(zip64->data() + at);
      at += 8;
    };
    take64(&h->uncompressed_size);
    take64(&h->compressed_size);
    take64(&h->local_header_offset);
    if (h->disk_number_start == kMax16) {
      if (at + 4 > zip64->size()) throw EZipInvalid();
      h->disk_number_start = GetLittle32(zip64->data() + at);
    }
  }
  return total;
}

std::string TZipLocalFileHeader::Serialize(const TZipDirectoryFileHeader& central,
                                           const TExtraField& old_local_extra) {
  TExtraField extra = old_local_extra;
  for (uint16_t id : {kUnicodePathExtraId, kUnicodeNameNucxExtraId, kAesExtraId}) {
    if (auto data = central.extra.Find(id)) {
      extra.Put(id, *data);
    } else {
      extra.Remove(id);
    }
  }
  bool zip64 = central.compressed_size >= kMax32 || central.uncompressed_size >= kMax32;
  if (zip64) {
    std::string sizes;
    PutLittle64(sizes, central.uncompressed_size);
    PutLittle64(sizes, central.compressed_size);
    extra.Put(kZip64ExtraId, sizes);
  } else {
    extra.Remove(kZip64ExtraId);
  }
  std::string out;
  out.reserve(kLocalHeaderSize + central.name.size() + extra.bytes().size());
  PutLittle32(out, kLocalHeaderSignature);
  PutLittle16(out, central.version_needed);
  PutLittle16(out, central.flags);
  PutLittle16(out, central.method);
  PutLittle16(out, central.time);
  PutLittle16(out, central.date);
  PutLittle32(out, central.crc32);
  PutLittle32(out, zip64 ? static_cast<uint32_t>(kMax32) : Clamp32(central.compressed_size));
  PutLittle32(out, zip64 ? static_cast<uint32_t>(kMax32) : Clamp32(central.uncompressed_size));
  PutLittle16(out, static_cast<uint16_t>(central.name.size()));
  PutLittle16(out, static_cast<uint16_t>(extra.bytes().size()));
  out += central.name;
  out += extra.bytes();
  return out;
}

bool TZipLocalFileHeader::ParseLengths(const char* fixed, uint16_t* name_length,
                                       uint16_t* extra_length) {
  if (GetLittle32(fixed) != kLocalHeaderSignature) return false;
  *name_length = GetLittle16(fixed + 26);
  *extra_length = GetLittle16(fixed + 28);
  return true;
}

bool TZipDirectoryFileFooter::NeedsZip64() const {
  return entries >= kMax16 || directory_size >= kMax32 || directory_offset >= kMax32;
}

std::string TZipDirectoryFileFooter::Serialize(uint64_t zip64_record_offset) const {
  // On a single medium every directory header lies on the medium of the end records.
  uint64_t on_this_disk = this_disk == 0 && directory_disk == 0 ? entries : entries_on_this_disk;
  std::string out;
  if (NeedsZip64()) {
    PutLittle32(out, kZip64EndRecordSignature);
    PutLittle64(out, kZip64EndRecordSize - 12);
    PutLittle16(out, 45);
    PutLittle16(out, 45);
    PutLittle32(out, this_disk);
    PutLittle32(out, directory_disk);
    PutLittle64(out, on_this_disk);
    PutLittle64(out, entries);
    PutLittle64(out, directory_size);
    PutLittle64(out, directory_offset);
    PutLittle32(out, kZip64LocatorSignature);
    PutLittle32(out, this_disk);
    PutLittle64(out, zip64_record_offset);
    PutLittle32(out, this_disk + 1);
  }
  PutLittle32(out, kEndRecordSignature);
  PutLittle16(out, static_cast<uint16_t>(std::min<uint64_t>(this_disk, kMax16)));
  PutLittle16(out, static_cast<uint16_t>(std::min<uint64_t>(directory_disk, kMax16)));
  PutLittle16(out, static_cast<uint16_t>(std::min(on_this_disk, kMax16)));
  PutLittle16(out, static_cast<uint16_t>(std::min(entries, kMax16)));
  PutLittle32(out, Clamp32(directory_size));
  PutLittle32(out, Clamp32(directory_offset));
  PutLittle16(out, 0);
  return out;
}

std::string TZipDataDescriptor::Serialize(uint32_t crc32, uint64_t compressed_size,
                                          uint64_t uncompressed_size) {
  std::string out;
  PutLittle32(out, kDataDescriptorSignature);
  PutLittle32(out, crc32);
  if (compressed_size < kMax32 && uncompressed_size < kMax32) {
    PutLittle32(out, static_cast<uint32_t>(compressed_size));
    PutLittle32(out, static_cast<uint32_t>(uncompressed_size));
  } else {
    PutLittle64(out, compressed_size);
    PutLittle64(out, uncompressed_size);
  }
  return out;
}

}  // namespace orv
