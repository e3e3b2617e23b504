// VerifyArchive: reads a written zip archive back the way an extracting program would,
// so that a copy is known to be whole before it replaces anything.
//
// The reader is deliberately independent of this project's writer and encoder: it
// parses the records itself and inflates with zlib, so a fault in either shows up here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/env.h"
#include "platform/error.h"

namespace orv {

// Why an archive did not pass; the message names the entry or record at fault.
ORV_DECLARE_ERROR(EArchiveVerifyError, Error);

struct VerifiedArchive {
  int64_t files = 0;  // entries in the central directory
  int64_t bytes = 0;  // their inflated bytes, all together
};

// One entry as the archive's central directory describes it.
struct ArchiveEntry {
  std::string name;   // the name bytes as written
  std::string extra;  // the central header's extra field, as written
  uint16_t version_made_by = 0;
  uint16_t flags = 0;
  uint16_t method = 0;
  uint16_t dos_time = 0;  // last-modified time and date, as the zip format keeps them
  uint16_t dos_date = 0;
  uint32_t external_attributes = 0;
  uint64_t compressed = 0;
  uint64_t size = 0;  // inflated bytes
  // Flag bit 0: the entry's data is encrypted (every encryption the format knows sets it).
  bool Encrypted() const { return (flags & 0x0001) != 0; }
};

// Is told each entry's inflated bytes as the read-back produces them, for a caller that
// keeps them (an extraction). Entries come in the central directory's order.
class ArchiveEntrySink {
 public:
  virtual ~ArchiveEntrySink() = default;
  // Before the entry's data is read.
  virtual void BeginEntry(const ArchiveEntry& entry) = 0;
  // The next bytes of the entry begun last; they are not checked yet.
  virtual void EntryBytes(const unsigned char* data, size_t count) = 0;
  // The entry's size and CRC-32 passed: every byte told is the entry's.
  virtual void EndEntry(const ArchiveEntry& entry) = 0;
};

// The entries of the archive's central directory, read and checked as VerifyArchive
// reads it, without reading their data. Raises EArchiveVerifyError.
std::vector<ArchiveEntry> ListArchive(File& file);

// Checks that the archive at path ends with a central directory that parses (Zip64
// records included) and lies on one medium, that every entry's local header is where
// the directory says and its data inflates (or, when stored, reads) to exactly its
// recorded size and CRC-32, and that an entry named required_entry holds required_size
// bytes. Raises EArchiveVerifyError with the reason at the first fault, EFOpenError when
// the file cannot be opened.
VerifiedArchive VerifyArchive(const std::string& path, const std::string& required_entry,
                              int64_t required_size);
// The same check of an archive already open, read through file and no name it has.
// With a sink, each entry's bytes are handed to it as they are read.
VerifiedArchive VerifyArchive(File& file, const std::string& required_entry, int64_t required_size,
                              ArchiveEntrySink* sink = nullptr);

}  // namespace orv
