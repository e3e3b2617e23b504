// VerifyArchive and ReadArchive: read a written zip archive back the way an extracting
// program would, so that a copy is known to be whole before it replaces anything, and
// so that its entries can be taken out again.
//
// The reader is deliberately independent of this project's writer and encoder: it
// parses the records itself and inflates with zlib, so a fault in either shows up here.
// Entries encrypted by the zip format's AES extension (AES-256, vendor versions 1 and
// 2) are read with the caller's password: the password check value and the
// authentication code of each are checked, its data decrypted and then inflated.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/env.h"
#include "platform/error.h"

namespace orv {

// Why an archive did not pass; the message names the entry or record at fault.
ORV_DECLARE_ERROR(EArchiveVerifyError, Error);

// One entry as ReadArchive hands it to an ArchiveEntrySink.
struct ArchiveEntryInfo {
  // The name from the Unicode path subfield when the entry has one, otherwise the
  // name's bytes as stored; a folder's ends in "/".
  std::string name;
  uint64_t size = 0;  // its inflated bytes, as recorded
  bool folder = false;
  bool encrypted = false;
  uint16_t dos_time = 0;  // the modification time as the header holds it
  uint16_t dos_date = 0;
  uint32_t external_attributes = 0;
};

// Receives every entry of an archive, in the central directory's order, while
// ReadArchive checks it. The bytes come before the checks of an entry's end: an entry
// is whole only once EndEntry is called; when ReadArchive raises instead, what was
// handed over of the entry begun last must be thrown away.
class ArchiveEntrySink {
 public:
  virtual ~ArchiveEntrySink() = default;
  virtual void BeginEntry(const ArchiveEntryInfo& entry) = 0;
  // The next inflated bytes of the entry begun last.
  virtual void EntryData(const char* data, size_t count) = 0;
  // The entry begun last passed its checks: size, CRC-32, authentication code.
  virtual void EndEntry() = 0;
};

struct ArchiveReadOptions {
  // The password of encrypted entries; empty: an encrypted entry is a fault.
  std::string password;
  // Receives each entry's name and inflated bytes; nullptr: the entries are only checked.
  ArchiveEntrySink* sink = nullptr;
};

struct VerifiedArchive {
  int64_t files = 0;  // entries in the central directory
  int64_t bytes = 0;  // their inflated bytes, all together
};

// The entries of the archive's central directory, read and checked as ReadArchive reads
// it, without reading their data: for a listing. Raises EArchiveVerifyError.
std::vector<ArchiveEntryInfo> ListArchive(File& file);

// Reads the archive open as file (through the file alone, no name of it): checks that
// it ends with a central directory that parses (Zip64 records included) and lies on one
// medium, that every entry's local header is where the directory says and its data
// inflates (or, when stored, reads) to exactly its recorded size and, unless the AES
// extension's vendor version 2 leaves it out, CRC-32. An encrypted entry must match the
// password's check value ("<entry>: the password does not match") and its
// authentication code ("<entry>: authentication code does not match"). Hands every
// entry to options.sink as it goes. Raises EArchiveVerifyError with the reason at the
// first fault.
VerifiedArchive ReadArchive(File& file, const ArchiveReadOptions& options);

// ReadArchive's check, and that an entry named required_entry holds required_size
// bytes. Raises EArchiveVerifyError, also when the file at path cannot be opened.
VerifiedArchive VerifyArchive(const std::string& path, const std::string& required_entry,
                              int64_t required_size, const std::string& password = std::string());
VerifiedArchive VerifyArchive(File& file, const std::string& required_entry, int64_t required_size,
                              const std::string& password = std::string());

}  // namespace orv
