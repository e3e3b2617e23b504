// The records of a zip archive as this writer puts them down: local and central
// headers, the end records (with their Zip64 forms), the data descriptor, and the
// extra field with its subfields. All integers are little-endian.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orv {

inline constexpr uint32_t kLocalHeaderSignature = 0x04034B50;
inline constexpr uint32_t kCentralHeaderSignature = 0x02014B50;
inline constexpr uint32_t kEndRecordSignature = 0x06054B50;
inline constexpr uint32_t kZip64EndRecordSignature = 0x06064B50;
inline constexpr uint32_t kZip64LocatorSignature = 0x07064B50;
inline constexpr uint32_t kDataDescriptorSignature = 0x08074B50;
// Marks the start of an archive written straight onto a removable medium; replaced by
// kSingleMediumSignature ("PK00") once the whole archive fitted on the first medium.
inline constexpr uint32_t kSpanningSignature = 0x08074B50;
inline constexpr uint32_t kSingleMediumSignature = 0x30304B50;

inline constexpr size_t kLocalHeaderSize = 30;
inline constexpr size_t kCentralHeaderSize = 46;
inline constexpr size_t kEndRecordSize = 22;
inline constexpr size_t kZip64EndRecordSize = 56;
inline constexpr size_t kZip64LocatorSize = 20;

inline constexpr uint64_t kMax32 = 0xFFFFFFFF;
inline constexpr uint64_t kMax16 = 0xFFFF;

inline constexpr uint16_t kZip64ExtraId = 0x0001;
inline constexpr uint16_t kUnicodePathExtraId = 0x7075;
inline constexpr uint16_t kUnicodeNameNucxExtraId = 0x554E;
// The AES extension's subfield: vendor version, vendor ID "AE", key strength and the
// method the data was compressed with; in the local and the central header alike.
inline constexpr uint16_t kAesExtraId = 0x9901;

inline constexpr uint16_t kFlagUtf8Name = 0x0800;
inline constexpr uint16_t kFlagDataDescriptor = 0x0008;
inline constexpr uint16_t kFlagEncrypted = 0x0001;

inline constexpr uint16_t kMethodStored = 0;
inline constexpr uint16_t kMethodDeflated = 8;
// The method of an entry encrypted by the AES extension; the real one is in its subfield.
inline constexpr uint16_t kMethodAes = 99;
// The version needed to extract an entry encrypted by the AES extension.
inline constexpr uint16_t kVersionAes = 51;

inline constexpr uint8_t kHostMsDos = 0;
inline constexpr uint8_t kHostNtfs = 11;

// Appends little-endian integers to a byte string.
void PutLittle16(std::string& out, uint16_t value);
void PutLittle32(std::string& out, uint32_t value);
void PutLittle64(std::string& out, uint64_t value);
// Reads little-endian integers; the caller makes sure the bytes are there.
uint16_t GetLittle16(const char* at);
uint32_t GetLittle32(const char* at);
uint64_t GetLittle64(const char* at);

// An extra field: a run of subfields, each a 2-byte ID, a 2-byte data size and data.
class TExtraField {
 public:
  TExtraField() = default;
  explicit TExtraField(std::string bytes) : bytes_(std::move(bytes)) {}
  const std::string& bytes() const { return bytes_; }
  bool empty() const { return bytes_.empty(); }

  // The data of the first subfield with this ID.
  std::optional<std::string_view> Find(uint16_t id) const;
  // Overwrites a subfield of the same ID and data size in place; otherwise removes
  // every subfield of that ID and appends the new one at the end.
  void Put(uint16_t id, std::string_view data);
  void Remove(uint16_t id);

 private:
  std::string bytes_;
};

// The central directory information of an entry; also what its local header is
// rebuilt from.
struct TZipDirectoryFileHeader {
  uint16_t version_made_by = 0;
  uint16_t version_needed = 0;
  uint16_t flags = 0;
  uint16_t method = kMethodDeflated;
  uint16_t time = 0;
  uint16_t date = 0;
  uint32_t crc32 = 0;
  uint64_t compressed_size = 0;
  uint64_t uncompressed_size = 0;
  uint32_t disk_number_start = 0;
  uint16_t internal_attributes = 0;
  uint32_t external_attributes = 0;
  uint64_t local_header_offset = 0;
  std::string name;  // the name bytes as written
  TExtraField extra;
  std::string comment;

  // Puts into the extra field the Zip64 subfield that the sizes and the offset call
  // for (or removes it) and sets the version needed to match.
  void ApplyZip64AndVersion();
  // The header as written: 46 bytes, name, extra field, comment.
  std::string Serialize() const;
  // Parses one header at the start of data: the bytes it takes, or 0 when data does
  // not hold all of it. Raises EZipInvalid when the signature is missing.
  static size_t Parse(std::string_view data, TZipDirectoryFileHeader* header);
};

// The version needed to extract: 51 with an AES subfield, 45 with a Zip64 subfield, 20
// for a folder or a method of 7 and above, otherwise 10.
uint16_t VersionNeeded(const TZipDirectoryFileHeader& central);

// The local file header of an entry, built from its central information and the
// local extra field it had before (empty for a new entry).
struct TZipLocalFileHeader {
  static std::string Serialize(const TZipDirectoryFileHeader& central,
                               const TExtraField& old_local_extra);
  // The lengths of the name and extra field of a header's 30 fixed bytes; false when
  // the signature is missing.
  static bool ParseLengths(const char* fixed, uint16_t* name_length, uint16_t* extra_length);
};

// The end of the central directory, with the Zip64 record and locator in front of it
// when the count, size or offset overflows its field.
struct TZipDirectoryFileFooter {
  uint64_t entries = 0;
  uint64_t directory_size = 0;
  uint64_t directory_offset = 0;
  // Media numbers (from 0) of an archive spread over several media: the last one,
  // which holds these records, and the one the directory starts on; and how many
  // directory headers lie on the last one (all of them on a single medium).
  uint32_t this_disk = 0;
  uint32_t directory_disk = 0;
  uint64_t entries_on_this_disk = 0;

  bool NeedsZip64() const;
  // The records as written; zip64_record_offset is where they start in the archive.
  std::string Serialize(uint64_t zip64_record_offset) const;
};

struct TZipDataDescriptor {
  static std::string Serialize(uint32_t crc32, uint64_t compressed_size,
                               uint64_t uncompressed_size);
};

}  // namespace orv
