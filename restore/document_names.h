// Where an archived document goes below the folder the administrator names: the
// archive's stored name, checked so that nothing it names lies outside that folder.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace orv {

// A document's place below the folder: its names from the top down (the last is the
// file's or the folder's own; none for the documents folder itself), and whether the
// entry is a folder.
struct DocumentPath {
  std::vector<std::string> names;
  bool folder = false;
};

// The stored form of the documents folder that the nightly run puts before each
// document's name (the folder's path without its root, with "/" between names and at
// the end), as the archive's names are made (zip/file_matcher.h's StoredNameOf).
std::string StoredDocumentsPrefix(const std::string& documents_folder);

// The place of the entry stored as name (UTF-8): below the folder as it stood below the
// documents folder (prefix, from StoredDocumentsPrefix, taken off when the name begins
// with it), otherwise under its whole stored name. Nothing, with the reason in *reason,
// for a name that could leave the folder or that no system could write: an absolute
// path, a drive, a backslash, a "." or ".." part, an empty part, a control character
// (and, where paths have drive letters, a colon anywhere).
std::optional<DocumentPath> DocumentPathOf(const std::string& name, const std::string& prefix,
                                           std::string* reason);

}  // namespace orv
