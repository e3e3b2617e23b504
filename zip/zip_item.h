// TZipItem: one entry of an archive, loaded from the archive file or to be added.
#pragma once

#include <string>

#include "zip/zip_records.h"

namespace orv {

enum class TEntryAction {
  Keep,  // already in the archive file: copied unchanged at the next write
  Add,   // compressed from SourcePath at the next write
  Drop,  // left out of the next write and removed after it
};

struct TZipItem {
  std::string StoredName;  // the entry's name as text (UTF-8)
  std::string SourcePath;  // full path of the file or folder on disk, as the log names it
  // Where an Add entry is read from: SourceRelative below the folder SourceFolder (an
  // absolute path free of links), each folder on the way opened without following links.
  std::string SourceFolder;
  std::string SourceRelative;
  TEntryAction EntryAction = TEntryAction::Add;
  TZipDirectoryFileHeader central;  // its central directory fields

  // A new entry for a stored name: method 8, everything else 0, and the name bytes,
  // host system, flag bit 11 and Unicode path subfield its encoding calls for.
  static TZipItem New(const std::string& stored_name, const std::string& source_path);
};

}  // namespace orv
