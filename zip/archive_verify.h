// VerifyArchive: reads a written zip archive back the way an extracting program would,
// so that a copy is known to be whole before it replaces anything.
//
// The reader is deliberately independent of this project's writer and encoder: it
// parses the records itself and inflates with zlib, so a fault in either shows up here.
#pragma once

#include <cstdint>
#include <string>

#include "platform/env.h"
#include "platform/error.h"

namespace orv {

// Why an archive did not pass; the message names the entry or record at fault.
ORV_DECLARE_ERROR(EArchiveVerifyError, Error);

struct VerifiedArchive {
  int64_t files = 0;  // entries in the central directory
  int64_t bytes = 0;  // their inflated bytes, all together
};

// Checks that the archive at path ends with a central directory that parses (Zip64
// records included) and lies on one medium, that every entry's local header is where
// the directory says and its data inflates (or, when stored, reads) to exactly its
// recorded size and CRC-32, and that an entry named required_entry holds required_size
// bytes. Raises EArchiveVerifyError with the reason at the first fault, EFOpenError when
// the file cannot be opened.
VerifiedArchive VerifyArchive(const std::string& path, const std::string& required_entry,
                              int64_t required_size);
// The same check of an archive already open, read through file and no name it has.
VerifiedArchive VerifyArchive(File& file, const std::string& required_entry, int64_t required_size);

}  // namespace orv
