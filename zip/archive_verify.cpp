#include "zip/archive_verify.h"

#include <zlib.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "crypto/zip_aes.h"
#include "platform/env.h"

namespace orv {
namespace {

constexpr uint32_t kEndSignature = 0x06054B50;
constexpr uint32_t kZip64EndSignature = 0x06064B50;
constexpr uint32_t kZip64LocatorSignature = 0x07064B50;
constexpr uint32_t kCentralSignature = 0x02014B50;
constexpr uint32_t kLocalSignature = 0x04034B50;
constexpr size_t kEndSize = 22;
constexpr size_t kZip64LocatorSize = 20;
constexpr size_t kZip64EndSize = 56;
constexpr size_t kCentralSize = 46;
constexpr size_t kLocalSize = 30;
constexpr size_t kChunk = 1 << 20;
constexpr uint16_t kMethodAes = 99;
constexpr uint16_t kAesExtraId = 0x9901;
constexpr uint16_t kUnicodePathExtraId = 0x7075;
constexpr unsigned kAes256Strength = 3;

[[noreturn]] void Fail(const std::string& reason) {
  throw EArchiveVerifyError(reason);
}

uint64_t Little(const char* at, int bytes) {
  uint64_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(at[i]);
  return value;
}

// The archive file, read at positions.
class Reader {
 public:
  explicit Reader(File& file) : file_(&file), size_(file.Size()) {}
  int64_t Size() const { return size_; }
  // Exactly count bytes at position; what is missing is a fault of the archive.
  std::string ReadAt(uint64_t position, size_t count, const char* what) {
    std::string bytes(count, '\0');
    if (position > static_cast<uint64_t>(size_) || count > static_cast<uint64_t>(size_) - position)
      Fail(std::string(what) + " lies beyond the end of the archive");
    if (!file_->Seek(static_cast<int64_t>(position)) || file_->Read(bytes.data(), count) != count)
      Fail(std::string("cannot read ") + what + ": " + file_->LastError());
    return bytes;
  }
  void SeekTo(uint64_t position, const std::string& what) {
    if (!file_->Seek(static_cast<int64_t>(position))) Fail("cannot read " + what);
  }
  // The next count bytes after the last read or seek, into buffer.
  void ReadOn(char* buffer, size_t count, const std::string& what) {
    if (file_->Read(buffer, count) != count)
      Fail("cannot read " + what + ": " + file_->LastError());
  }

 private:
  File* file_;
  int64_t size_ = 0;
};

struct Directory {
  uint64_t entries = 0;
  uint64_t size = 0;
  uint64_t offset = 0;
};

// The end record is found from the back: the last signature whose comment reaches
// exactly to the end of the file.
Directory ReadDirectoryEnd(Reader& reader) {
  const uint64_t size = static_cast<uint64_t>(reader.Size());
  if (size < kEndSize) Fail("too short to be a zip archive");
  const uint64_t tail_size = std::min<uint64_t>(size, kEndSize + 0xFFFF);
  const std::string tail = reader.ReadAt(size - tail_size, tail_size, "the end record");
  size_t at = tail.size() - kEndSize + 1;
  for (;;) {
    if (at == 0) Fail("no end of central directory record");
    --at;
    if (Little(&tail[at], 4) == kEndSignature &&
        at + kEndSize + Little(&tail[at + 20], 2) == tail.size()) {
      break;
    }
  }
  const char* end = &tail[at];
  const uint64_t end_position = size - tail_size + at;
  if (Little(end + 4, 2) != 0 || Little(end + 6, 2) != 0 ||
      Little(end + 8, 2) != Little(end + 10, 2)) {
    Fail("the archive is spread over several media");
  }
  Directory directory{Little(end + 10, 2), Little(end + 12, 4), Little(end + 16, 4)};
  uint64_t directory_end = end_position;
  if (directory.entries == 0xFFFF || directory.size == 0xFFFFFFFF ||
      directory.offset == 0xFFFFFFFF) {
    if (end_position < kZip64LocatorSize) Fail("no Zip64 end locator");
    const std::string locator =
        reader.ReadAt(end_position - kZip64LocatorSize, kZip64LocatorSize, "the Zip64 locator");
    if (Little(locator.data(), 4) != kZip64LocatorSignature) Fail("no Zip64 end locator");
    const uint64_t record_position = Little(locator.data() + 8, 8);
    const std::string record =
        reader.ReadAt(record_position, kZip64EndSize, "the Zip64 end record");
    if (Little(record.data(), 4) != kZip64EndSignature) Fail("no Zip64 end record where located");
    directory = Directory{Little(record.data() + 32, 8), Little(record.data() + 40, 8),
                          Little(record.data() + 48, 8)};
    directory_end = record_position;
  }
  if (directory.offset > directory_end || directory.size != directory_end - directory.offset)
    Fail("the central directory does not end where the end record begins");
  return directory;
}

struct Entry {
  std::string name;          // as stored
  std::string unicode_name;  // from the Unicode path subfield; empty without one
  uint16_t flags = 0;
  uint16_t method = 0;
  uint32_t crc = 0;
  uint64_t compressed = 0;
  uint64_t size = 0;
  uint64_t local_offset = 0;
  uint16_t time = 0;
  uint16_t date = 0;
  uint32_t external_attributes = 0;
  // The AES subfield: its length (0 without one), vendor version, strength and the real
  // method.
  size_t aes_length = 0;
  uint16_t aes_version = 0;
  std::string aes_vendor;
  unsigned aes_strength = 0;
  uint16_t aes_method = 0;
};

// Parses the central directory: exactly the counted headers, filling it to its end.
std::vector<Entry> ParseDirectory(const std::string& bytes, uint64_t expected) {
  std::vector<Entry> entries;
  size_t at = 0;
  while (at < bytes.size()) {
    if (bytes.size() - at < kCentralSize || Little(&bytes[at], 4) != kCentralSignature)
      Fail("central directory header " + std::to_string(entries.size() + 1) + " is damaged");
    const char* h = &bytes[at];
    const size_t name_length = Little(h + 28, 2);
    const size_t extra_length = Little(h + 30, 2);
    const size_t comment_length = Little(h + 32, 2);
    const size_t total = kCentralSize + name_length + extra_length + comment_length;
    if (bytes.size() - at < total)
      Fail("central directory header " + std::to_string(entries.size() + 1) + " is cut short");
    Entry entry;
    entry.name.assign(h + kCentralSize, name_length);
    entry.flags = static_cast<uint16_t>(Little(h + 8, 2));
    entry.method = static_cast<uint16_t>(Little(h + 10, 2));
    entry.crc = static_cast<uint32_t>(Little(h + 16, 4));
    entry.compressed = Little(h + 20, 4);
    entry.size = Little(h + 24, 4);
    entry.local_offset = Little(h + 42, 4);
    entry.time = static_cast<uint16_t>(Little(h + 12, 2));
    entry.date = static_cast<uint16_t>(Little(h + 14, 2));
    entry.external_attributes = static_cast<uint32_t>(Little(h + 38, 4));
    const uint64_t disk = Little(h + 34, 2);
    // The Zip64 subfield holds, in this order, the fields whose 32-bit form is full.
    const char* extra = h + kCentralSize + name_length;
    for (size_t e = 0; e + 4 <= extra_length;) {
      const uint64_t id = Little(extra + e, 2);
      const size_t length = Little(extra + e + 2, 2);
      if (e + 4 + length > extra_length) Fail(entry.name + ": damaged extra field");
      if (id == 0x0001) {
        size_t field = e + 4;
        auto take = [&](uint64_t& value) {
          if (field + 8 > e + 4 + length) Fail(entry.name + ": Zip64 field too short");
          value = Little(extra + field, 8);
          field += 8;
        };
        if (entry.size == 0xFFFFFFFF) take(entry.size);
        if (entry.compressed == 0xFFFFFFFF) take(entry.compressed);
        if (entry.local_offset == 0xFFFFFFFF) take(entry.local_offset);
      } else if (id == kAesExtraId && entry.aes_length == 0) {
        const char* data = extra + e + 4;
        entry.aes_length = length;
        if (length >= 7) {
          entry.aes_version = static_cast<uint16_t>(Little(data, 2));
          entry.aes_vendor.assign(data + 2, 2);
          entry.aes_strength = static_cast<unsigned char>(data[4]);
          entry.aes_method = static_cast<uint16_t>(Little(data + 5, 2));
        }
      } else if (id == kUnicodePathExtraId && length >= 5 && extra[e + 4] == 1) {
        entry.unicode_name.assign(extra + e + 9, length - 5);
      }
      e += 4 + length;
    }
    if (disk != 0 && disk != 0xFFFF) Fail(entry.name + ": starts on another medium");
    entries.push_back(std::move(entry));
    at += total;
  }
  if (entries.size() != expected) {
    Fail("the end record counts " + std::to_string(expected) + " entries, the directory holds " +
         std::to_string(entries.size()));
  }
  return entries;
}

// What an encrypted entry's data holds besides the encrypted bytes.
constexpr uint64_t kAesHead = kZipAesSaltSize + kZipAesCheckSize;

// The checks of the AES subfield; gives the method the data was compressed with.
uint16_t CheckAesEntry(const Entry& entry, const std::string& password) {
  if (entry.method != kMethodAes)
    Fail(entry.name + ": encrypted with a method this reader does not know");
  if (password.empty()) Fail(entry.name + ": encrypted, and no password was given");
  if (entry.aes_length != 7 || entry.aes_vendor != "AE" ||
      (entry.aes_version != 1 && entry.aes_version != 2))
    Fail(entry.name + ": damaged AES extra field");
  if (entry.aes_strength != kAes256Strength)
    Fail(entry.name + ": AES key strength " + std::to_string(entry.aes_strength) +
         " is not supported");
  if (entry.compressed < kAesHead + kZipAesCodeSize)
    Fail(entry.name + ": too short for an encrypted entry");
  return entry.aes_method;
}

// Inflates (or reads, when stored) an entry's data, decrypting it first when it is
// encrypted, and checks its size, CRC-32 and authentication code.
void CheckEntryData(Reader& reader, const Entry& entry, uint64_t directory_offset,
                    const ArchiveReadOptions& options) {
  const std::string local = reader.ReadAt(entry.local_offset, kLocalSize, "a local header");
  if (Little(local.data(), 4) != kLocalSignature)
    Fail(entry.name + ": no local header where the directory says");
  const uint64_t data =
      entry.local_offset + kLocalSize + Little(local.data() + 26, 2) + Little(local.data() + 28, 2);
  if (data > directory_offset || entry.compressed > directory_offset - data)
    Fail(entry.name + ": data runs into the central directory");
  const bool encrypted = (entry.flags & 0x0001) != 0;
  const uint16_t method = encrypted ? CheckAesEntry(entry, options.password) : entry.method;
  if (method != 0 && method != 8)
    Fail(entry.name + ": unknown compression method " + std::to_string(method));
  const uint64_t length =
      encrypted ? entry.compressed - kAesHead - kZipAesCodeSize : entry.compressed;
  if (method == 0 && length != entry.size) Fail(entry.name + ": stored with two different sizes");
  const bool check_crc = !encrypted || entry.aes_version == 1;

  std::unique_ptr<ZipAesCipher> cipher;
  if (encrypted) {
    const std::string head = reader.ReadAt(data, kAesHead, entry.name.c_str());
    const ZipAesKeys keys =
        DeriveZipAesKeys(options.password, std::string_view(head).substr(0, kZipAesSaltSize));
    if (head.substr(kZipAesSaltSize) != keys.password_check)
      Fail(entry.name + ": the password does not match");
    cipher = std::make_unique<ZipAesCipher>(keys, ZipAesCipher::Direction::kDecrypt);
  }
  reader.SeekTo(data + (encrypted ? kAesHead : 0), entry.name);

  z_stream stream{};
  if (method == 8 && inflateInit2(&stream, -MAX_WBITS) != Z_OK) Fail("zlib cannot start inflating");
  std::unique_ptr<z_stream, int (*)(z_stream*)> ending(method == 8 ? &stream : nullptr, inflateEnd);
  std::vector<char> in(kChunk);
  std::vector<unsigned char> out(kChunk);
  uLong crc = crc32(0L, Z_NULL, 0);
  uint64_t produced = 0;
  uint64_t left = length;
  bool ended = method == 0;
  auto hand_on = [&](const unsigned char* bytes, size_t count) {
    crc = crc32_z(crc, bytes, count);
    produced += count;
    if (options.sink && count > 0)
      options.sink->EntryData(reinterpret_cast<const char*>(bytes), count);
  };
  // An encrypted entry's code covers its encrypted bytes whatever they hold: where they
  // do not inflate, a code that does not match says why.
  auto check_code = [&] {
    if (!cipher) return;
    while (left > 0) {
      const size_t count = static_cast<size_t>(std::min<uint64_t>(left, kChunk));
      reader.ReadOn(in.data(), count, entry.name);
      cipher->Process(reinterpret_cast<uint8_t*>(in.data()), count);
      left -= count;
    }
    char code[kZipAesCodeSize];
    reader.ReadOn(code, sizeof(code), entry.name);
    if (cipher->Code() != std::string(code, sizeof(code)))
      Fail(entry.name + ": authentication code does not match");
    cipher.reset();
  };
  try {
    while (left > 0) {
      const size_t count = static_cast<size_t>(std::min<uint64_t>(left, kChunk));
      reader.ReadOn(in.data(), count, entry.name);
      left -= count;
      if (cipher) cipher->Process(reinterpret_cast<uint8_t*>(in.data()), count);
      if (method == 0) {
        hand_on(reinterpret_cast<const unsigned char*>(in.data()), count);
        continue;
      }
      if (ended) Fail(entry.name + ": data goes on after the end of the deflate stream");
      stream.next_in = reinterpret_cast<Bytef*>(in.data());
      stream.avail_in = static_cast<uInt>(count);
      while (stream.avail_in > 0 && !ended) {
        stream.next_out = out.data();
        stream.avail_out = static_cast<uInt>(out.size());
        const int result = inflate(&stream, Z_NO_FLUSH);
        if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) {
          Fail(entry.name + ": does not inflate (" + (stream.msg ? stream.msg : "zlib error") +
               ")");
        }
        const size_t made = out.size() - stream.avail_out;
        hand_on(out.data(), made);
        ended = result == Z_STREAM_END;
        if (result == Z_BUF_ERROR && made == 0) break;
      }
      if (ended && (stream.avail_in > 0 || left > 0))
        Fail(entry.name + ": data goes on after the end of the deflate stream");
    }
    // An entry whose whole input was taken may still hold output in zlib's window.
    while (!ended) {
      stream.next_in = nullptr;
      stream.avail_in = 0;
      stream.next_out = out.data();
      stream.avail_out = static_cast<uInt>(out.size());
      const int result = inflate(&stream, Z_FINISH);
      const size_t made = out.size() - stream.avail_out;
      hand_on(out.data(), made);
      ended = result == Z_STREAM_END;
      if (!ended && made == 0) Fail(entry.name + ": the deflate stream is cut short");
    }
  } catch (const EArchiveVerifyError&) {
    check_code();
    throw;
  }
  check_code();
  if (produced != entry.size) {
    Fail(entry.name + ": inflates to " + std::to_string(produced) + " bytes, recorded " +
         std::to_string(entry.size));
  }
  if (check_crc && crc != entry.crc) Fail(entry.name + ": CRC-32 does not match");
}

// An entry as a sink and a listing are told of it.
ArchiveEntryInfo InfoOf(const Entry& entry) {
  ArchiveEntryInfo info;
  info.name = entry.unicode_name.empty() ? entry.name : entry.unicode_name;
  info.size = entry.size;
  info.folder = !info.name.empty() && info.name.back() == '/';
  info.encrypted = (entry.flags & 0x0001) != 0;
  info.dos_time = entry.time;
  info.dos_date = entry.date;
  info.external_attributes = entry.external_attributes;
  return info;
}

}  // namespace

std::vector<ArchiveEntryInfo> ListArchive(File& file) {
  Reader reader(file);
  const Directory directory = ReadDirectoryEnd(reader);
  const std::string bytes =
      reader.ReadAt(directory.offset, static_cast<size_t>(directory.size), "the central directory");
  std::vector<ArchiveEntryInfo> listed;
  for (const Entry& entry : ParseDirectory(bytes, directory.entries)) {
    listed.push_back(InfoOf(entry));
  }
  return listed;
}

VerifiedArchive ReadArchive(File& file, const ArchiveReadOptions& options) {
  Reader reader(file);
  const Directory directory = ReadDirectoryEnd(reader);
  const std::string bytes =
      reader.ReadAt(directory.offset, static_cast<size_t>(directory.size), "the central directory");
  const std::vector<Entry> entries = ParseDirectory(bytes, directory.entries);
  VerifiedArchive verified;
  for (const Entry& entry : entries) {
    if (options.sink) options.sink->BeginEntry(InfoOf(entry));
    CheckEntryData(reader, entry, directory.offset, options);
    if (options.sink) options.sink->EndEntry();
    ++verified.files;
    verified.bytes += static_cast<int64_t>(entry.size);
  }
  return verified;
}

VerifiedArchive VerifyArchive(const std::string& path, const std::string& required_entry,
                              int64_t required_size, const std::string& password) {
  std::string reason;
  std::unique_ptr<File> file = Env::Current()->OpenFile(path, OpenMode::kRead, &reason);
  if (!file) Fail("cannot open the archive: " + reason);
  return VerifyArchive(*file, required_entry, required_size, password);
}

VerifiedArchive VerifyArchive(File& file, const std::string& required_entry, int64_t required_size,
                              const std::string& password) {
  // The required entry is looked for in the directory first, so that a missing backup
  // is named before any entry is read.
  {
    Reader reader(file);
    const Directory directory = ReadDirectoryEnd(reader);
    const std::string bytes = reader.ReadAt(directory.offset, static_cast<size_t>(directory.size),
                                            "the central directory");
    const std::vector<Entry> entries = ParseDirectory(bytes, directory.entries);
    const auto required = std::find_if(entries.begin(), entries.end(),
                                       [&](const Entry& e) { return e.name == required_entry; });
    if (required == entries.end()) Fail(required_entry + " is not in the archive");
    if (required->size != static_cast<uint64_t>(required_size)) {
      Fail(required_entry + " holds " + std::to_string(required->size) +
           " bytes, the backup file " + std::to_string(required_size));
    }
  }
  ArchiveReadOptions options;
  options.password = password;
  return ReadArchive(file, options);
}

}  // namespace orv
