// CheckWithReaders of the Windows build, where a test under Wine starts no Linux program:
// the archive is read back by the zlib-based verifier (zip/archive_verify.h), and then
// entry by entry from its central directory, each entry's data inflated with zlib and
// compared with the file it was made from, and its name taken as an extracting program
// takes it (the Unicode path subfield when its CRC-32 matches the name, UTF-8 under flag
// bit 11, the OEM code page otherwise).
#include <zlib.h>

#include <algorithm>
#include <memory>

#include "platform/env.h"
#include "platform/error.h"
#include "zip/archive_verify.h"
#include "zip_testing/outside_readers.h"
#include "zip_testing/zip_test_support.h"

namespace orv {
namespace {

constexpr uint16_t kUtf8NameFlag = 0x0800;
constexpr uint16_t kUnicodePathId = 0x7075;

uint32_t ZlibCrc(std::string_view bytes) {
  return static_cast<uint32_t>(
      crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

uint16_t Little16(const std::string& bytes, size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(bytes[at]) |
                               static_cast<unsigned char>(bytes[at + 1]) << 8);
}

uint32_t Little32(const std::string& bytes, size_t at) {
  return Little16(bytes, at) | static_cast<uint32_t>(Little16(bytes, at + 2)) << 16;
}

// The entry's name as an extracting program reads it; a problem with it goes to problems.
std::string EffectiveName(const WrittenEntry& entry, std::string* problems) {
  const TZipDirectoryFileHeader& central = entry.central;
  const std::string& extra = central.extra.bytes();
  for (size_t at = 0; at + 4 <= extra.size();) {
    const uint16_t id = Little16(extra, at);
    const uint16_t size = Little16(extra, at + 2);
    if (at + 4 + size > extra.size()) break;
    if (id == kUnicodePathId && size >= 5 && extra[at + 4] == 1) {
      if (Little32(extra, at + 5) != ZlibCrc(central.name)) {
        *problems += central.name + ": Unicode path CRC does not match the name\n";
      }
      return extra.substr(at + 9, size - 5);
    }
    at += 4 + size;
  }
  if (central.flags & kUtf8NameFlag) return central.name;
  std::string name;
  if (!Env::Current()->ConvertText(central.name, TextEncoding::kOemCodePage, TextEncoding::kUtf8,
                                   &name)) {
    *problems += central.name + ": not in the OEM code page\n";
    return central.name;
  }
  return name;
}

// The entry's inflated (or stored) bytes; a problem goes to problems.
std::string EntryData(const WrittenEntry& entry, const std::string& name, std::string* problems) {
  if (entry.central.method == 0) return entry.data;
  if (entry.central.method != 8) {
    *problems += name + ": method " + std::to_string(entry.central.method) + "\n";
    return "";
  }
  z_stream stream = {};
  if (inflateInit2(&stream, -15) != Z_OK) {
    *problems += name + ": inflateInit2 failed\n";
    return "";
  }
  std::string data(static_cast<size_t>(entry.central.uncompressed_size) + 1, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(entry.data.data()));
  stream.avail_in = static_cast<uInt>(entry.data.size());
  stream.next_out = reinterpret_cast<Bytef*>(data.data());
  stream.avail_out = static_cast<uInt>(data.size());
  const int code = inflate(&stream, Z_FINISH);
  if (code != Z_STREAM_END || stream.avail_in != 0) {
    *problems += name + ": inflate ended with " + std::to_string(code) +
                 (stream.msg ? std::string(" ") + stream.msg : std::string()) + "\n";
  }
  data.resize(data.size() - stream.avail_out);
  inflateEnd(&stream);
  return data;
}

}  // namespace

std::string CheckWithReaders(const std::string& archive,
                             const std::vector<ArchiveMember>& members) {
  std::string problems;
  // The verifier checks every entry's data against its size and CRC-32, and that a named
  // entry holds the bytes of its file: the first file whose name is plain ASCII, which the
  // verifier reads as written.
  const auto plain = std::find_if(members.begin(), members.end(), [](const ArchiveMember& m) {
    return !m.source.empty() && std::all_of(m.name.begin(), m.name.end(), [](char c) {
      return static_cast<unsigned char>(c) < 0x80;
    });
  });
  if (plain != members.end()) {
    std::string contents;
    Env::Current()->ReadFile(plain->source, &contents);
    try {
      VerifyArchive(archive, plain->name, static_cast<int64_t>(contents.size()));
    } catch (const Error& e) {
      return std::string("VerifyArchive: ") + e.TypeName() + ": " + e.Message() + "\n";
    }
  }
  std::vector<WrittenEntry> entries;
  try {
    entries = ReadEntries(archive);
  } catch (const Error& e) {
    return std::string("the central directory: ") + e.TypeName() + ": " + e.Message() + "\n";
  }
  std::vector<std::string> names;
  for (const WrittenEntry& entry : entries) names.push_back(EffectiveName(entry, &problems));
  std::vector<std::string> expected;
  for (const ArchiveMember& member : members) expected.push_back(member.name);
  if (names != expected) {
    problems += "members:";
    for (const std::string& name : names) problems += " [" + name + "]";
    problems += ", expected:";
    for (const std::string& name : expected) problems += " [" + name + "]";
    problems += "\n";
    return problems;
  }
  for (size_t i = 0; i < entries.size(); ++i) {
    const WrittenEntry& entry = entries[i];
    const ArchiveMember& member = members[i];
    if (member.source.empty()) {
      if (!member.name.ends_with("/") || entry.central.uncompressed_size != 0) {
        problems += member.name + " is no empty folder entry\n";
      }
      continue;
    }
    const std::string data = EntryData(entry, member.name, &problems);
    if (data.size() != entry.central.uncompressed_size || ZlibCrc(data) != entry.central.crc32) {
      problems += member.name + ": size or CRC-32 differs from the central directory\n";
    }
    std::string source;
    if (!Env::Current()->ReadFile(member.source, &source) || data != source) {
      problems += member.name + " differs from " + member.source + "\n";
    }
  }
  return problems;
}

namespace {

// Keeps what the reader hands over, entry by entry.
class KeptEntries : public ArchiveEntrySink {
 public:
  struct Kept {
    ArchiveEntryInfo info;
    std::string data;
    bool whole = false;
  };
  void BeginEntry(const ArchiveEntryInfo& entry) override {
    kept.push_back(Kept{entry, "", false});
  }
  void EntryData(const char* data, size_t count) override { kept.back().data.append(data, count); }
  void EndEntry() override { kept.back().whole = true; }
  std::vector<Kept> kept;
};

}  // namespace

std::string CheckEncryptedWithReaders(const std::string& archive, const std::string& password,
                                      const std::vector<ArchiveMember>& members) {
  Env* env = Env::Current();
  std::string reason;
  std::unique_ptr<File> file = env->OpenFile(archive, OpenMode::kRead, &reason);
  if (!file) return "cannot open " + archive + ": " + reason + "\n";
  std::string problems;
  KeptEntries entries;
  try {
    ArchiveReadOptions options;
    options.password = password;
    options.sink = &entries;
    ReadArchive(*file, options);
  } catch (const Error& e) {
    return std::string("ReadArchive: ") + e.TypeName() + ": " + e.Message() + "\n";
  }
  try {
    ArchiveReadOptions wrong;
    wrong.password = password + "x";
    ReadArchive(*file, wrong);
    problems += "the archive passed with a wrong password\n";
  } catch (const Error&) {
  }
  if (entries.kept.size() != members.size()) {
    return problems + "the reader gave " + std::to_string(entries.kept.size()) +
           " members, expected " + std::to_string(members.size()) + "\n";
  }
  for (size_t i = 0; i < members.size(); ++i) {
    const ArchiveMember& member = members[i];
    const KeptEntries::Kept& kept = entries.kept[i];
    if (kept.info.name != member.name) {
      problems += "member " + std::to_string(i) + " is " + kept.info.name + ", expected " +
                  member.name + "\n";
      continue;
    }
    if (!kept.whole) problems += member.name + " was not ended\n";
    if (member.source.empty()) {
      if (!kept.info.folder) problems += member.name + " is no folder entry\n";
      continue;
    }
    std::string expected;
    env->ReadFile(member.source, &expected);
    if (kept.data != expected)
      problems += member.name + ": other bytes than " + member.source + "\n";
    if (!expected.empty() && !kept.info.encrypted) problems += member.name + ": not encrypted\n";
  }
  return problems;
}

}  // namespace orv
