#include "restore/document_names.h"

#include <algorithm>

#include "platform/env.h"
#include "platform/text.h"
#include "zip/file_matcher.h"

namespace orv {

std::string StoredDocumentsPrefix(const std::string& documents_folder) {
  std::string folder = documents_folder;
  while (!folder.empty() && folder.back() == kPathSeparator) folder.pop_back();
  return StoredNameOf(folder + kPathSeparator, soRecurse);
}

std::optional<DocumentPath> DocumentPathOf(const std::string& name, const std::string& prefix,
                                           std::string* reason) {
  auto refuse = [&](const std::string& why) {
    *reason = why;
    return std::nullopt;
  };
  if (name.empty()) return refuse("has no name");
  if (std::any_of(name.begin(), name.end(),
                  [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; })) {
    return refuse("holds a control character");
  }
  if (name.find('\\') != std::string::npos) return refuse("holds a backslash");
  if (name[0] == '/') return refuse("is an absolute path");
  if (name.size() >= 2 && name[1] == ':' &&
      ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'))) {
    return refuse("names a drive");
  }
  if (kDriveLetters && name.find(':') != std::string::npos) return refuse("holds a colon");
  const bool prefixed =
      !prefix.empty() && name.size() >= prefix.size() &&
      (kCaseSensitiveFileNames ? name.compare(0, prefix.size(), prefix) == 0
                               : UpperAscii(name.substr(0, prefix.size())) == UpperAscii(prefix));
  // The documents folder's own entry is the folder itself.
  if (prefixed && name.size() == prefix.size()) return DocumentPath{{}, true};
  std::string rest = prefixed ? name.substr(prefix.size()) : name;
  DocumentPath path;
  if (rest.back() == '/') {
    path.folder = true;
    rest.pop_back();
  }
  size_t at = 0;
  for (;;) {
    const size_t end = std::min(rest.find('/', at), rest.size());
    const std::string part = rest.substr(at, end - at);
    if (part.empty()) return refuse("has an empty part");
    if (part == "." || part == "..") return refuse("has a \"" + part + "\" part");
    path.names.push_back(part);
    if (end == rest.size()) break;
    at = end + 1;
  }
  return path;
}

}  // namespace orv
