// The words for the kinds of directory entries declared in env.h.
#include "platform/env.h"

namespace orv {

// Maps each FileKind to the word used in messages; kOther leaves the switch and falls to "unknown
// kind", as would any value not listed.
const char* FileKindName(FileKind kind) {
  switch (kind) {
    case FileKind::kRegular:
      return "regular file";
    case FileKind::kFolder:
      return "folder";
    case FileKind::kLink:
      return "symbolic link";
    case FileKind::kNamedPipe:
      return "named pipe";
    case FileKind::kSocket:
      return "socket";
    case FileKind::kCharacterDevice:
      return "character device";
    case FileKind::kBlockDevice:
      return "block device";
    case FileKind::kOther:
      break;
  }
  return "unknown kind";
}

std::string NotRegularFileReason(FileKind kind) {
  // For example, a folder gives "not a regular file (folder)".
  return std::string("not a regular file (") + FileKindName(kind) + ")";
}

}  // namespace orv
