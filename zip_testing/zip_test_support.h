// Test support for the zip writer's tests: reading back what an archive holds.
#pragma once

#include <string>
#include <vector>

#include "zip/zip_records.h"

namespace orv {

struct WrittenEntry {
  TZipDirectoryFileHeader central;
  std::string local;  // the local header with its name and extra field
  std::string data;   // the entry's file data
};

// The entries of an archive file without a comment, read from its central directory.
std::vector<WrittenEntry> ReadEntries(const std::string& archive);

std::string ReadAll(const std::string& path);

}  // namespace orv
