// The bytes a stored name is written with, and the name a loaded entry is known by.
//
// Names on disk are UTF-8. In the archive a name takes the first form that holds it:
// the system's OEM code page exactly, its ANSI code page exactly, either of them with
// similar-looking stand-ins, and otherwise UTF-8 with flag bit 11.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "zip/zip_records.h"

namespace orv {

struct EncodedName {
  std::string bytes;  // the name bytes of both headers
  uint8_t host = kHostMsDos;
  bool utf8 = false;  // flag bit 11
  // The data of the Unicode path subfield 0x7075 both headers carry, when a code page
  // was chosen for a name outside 7-bit ASCII.
  std::optional<std::string> unicode_path;
};

EncodedName EncodeStoredName(const std::string& name);

// The name of an entry read from an archive, as UTF-8: the UTF-8 name, a matching
// Unicode path subfield, or the bytes read in the code page its host byte names.
std::string DecodeLoadedName(const TZipDirectoryFileHeader& header);

bool IsValidUtf8(const std::string& text);

}  // namespace orv
