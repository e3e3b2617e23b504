#include "platform/trusted_path.h"

#include "platform/env.h"
#include "platform/path.h"
#include "platform/text.h"

namespace orv {
namespace {

// The description of the entry at path when the administrators may not rely on it; empty
// when they may.
std::string UnsafeEntry(const std::string& path, ReliedOn how = ReliedOn::kEntry) {
  const std::string wrong = Env::Current()->ChangeableByOthers(path, how);
  if (wrong.empty()) return std::string();
  return EscapeControlCharacters(path) + " (" + wrong + ")";
}

// Whether folder is the root of its volume, where a walk upwards ends.
bool IsRoot(const std::string& folder) {
  return folder.size() <= RootOf(folder).size() || folder.size() <= 1;
}

// The file that the links at path end at; empty when that cannot be found.
std::string ResolvedPath(const std::string& path) {
  Env* env = Env::Current();
  std::unique_ptr<Folder> folder = env->OpenFolder(HoldingFolder(path));
  std::string resolved;
  if (!folder || !env->ResolvePathAt(*folder, FileNameOf(path), &resolved)) return std::string();
  return resolved;
}

// The first of the folders from folder up to the root that may not be relied on. What is
// relied on in folder may be missing, and nothing may be added there; the folders above
// only hold what stands on the way.
std::string UnsafeFolderOnTheWay(std::string folder) {
  for (ReliedOn how = ReliedOn::kEntry;; how = ReliedOn::kFolderAbove) {
    std::string unsafe = UnsafeEntry(folder, how);
    if (!unsafe.empty() || IsRoot(folder)) return unsafe;
    folder = HoldingFolder(folder);
  }
}

}  // namespace

std::string UnsafePlaceOf(const std::string& given) {
  Env* env = Env::Current();
  const std::string path = env->FullPath(given);
  FileInfo info;
  if (!env->GetFileInfo(path, &info)) {
    std::string folder = HoldingFolder(path);
    while (!env->GetFileInfo(folder, &info) && !IsRoot(folder)) folder = HoldingFolder(folder);
    return UnsafeFolderOnTheWay(folder);
  }
  // What stands there (by the name it has where the links end), and every folder from
  // the one it is named in, and from the one where the links end, up to the root: whoever
  // may change any of them may put another file in its place.
  std::string resolved = ResolvedPath(path);
  if (resolved.empty()) resolved = path;
  std::string unsafe = UnsafeEntry(resolved);
  if (unsafe.empty()) unsafe = UnsafeFolderOnTheWay(HoldingFolder(path));
  if (unsafe.empty() && resolved != path) unsafe = UnsafeFolderOnTheWay(HoldingFolder(resolved));
  return unsafe;
}

std::string UnsafeSecretPlaceOf(const std::string& given) {
  std::string unsafe = UnsafePlaceOf(given);
  if (!unsafe.empty()) return unsafe;
  const std::string path = Env::Current()->FullPath(given);
  std::string resolved = ResolvedPath(path);
  if (resolved.empty()) resolved = path;
  const std::string wrong = Env::Current()->ReadableByOthers(resolved);
  if (wrong.empty()) return std::string();
  return EscapeControlCharacters(resolved) + " (" + wrong + ")";
}

std::string FirstUnsafePlace(const std::vector<std::string>& paths) {
  for (const std::string& path : paths) {
    std::string unsafe = UnsafePlaceOf(path);
    if (!unsafe.empty()) return unsafe;
  }
  return std::string();
}

std::string UnsafePermissionsText(const std::string& place) {
  return "Unsafe permissions: " + place + ".";
}

}  // namespace orv
