#include "platform/trusted_path.h"

#include <cstdio>

#include "platform/env.h"
#include "platform/path.h"
#include "platform/text.h"

namespace orv {
namespace {

// Write permission for the group and for others.
constexpr uint32_t kWritableByOthers = 0022;

// The folder that holds an absolute path, without a trailing separator ("/" for the root).
std::string HoldingFolder(const std::string& path) {
  std::string folder = FolderPartOf(path);
  while (folder.size() > 1 && folder.back() == kPathSeparator) folder.pop_back();
  return folder.empty() ? std::string(1, kPathSeparator) : folder;
}

std::string Describe(const std::string& path, const FileInfo& info) {
  std::string owner = Env::Current()->UserName(info.owner);
  if (owner.empty()) owner = std::to_string(info.owner);
  char mode[16];
  std::snprintf(mode, sizeof(mode), "%04o", static_cast<unsigned>(info.permissions & 07777));
  return EscapeControlCharacters(path) + " (" + owner + ", " + mode + ")";
}

// The description of the entry at path when root may not rely on it; empty when it may.
// An entry that cannot be looked at is not relied on either.
std::string UnsafeEntry(const std::string& path) {
  FileInfo info;
  if (!Env::Current()->GetFileInfo(path, &info)) {
    return EscapeControlCharacters(path) + " (unknown, unknown)";
  }
  if (info.owner == 0 && (info.permissions & kWritableByOthers) == 0) return std::string();
  return Describe(path, info);
}

// The file that the links at path end at; empty when that cannot be found.
std::string ResolvedPath(const std::string& path) {
  Env* env = Env::Current();
  std::unique_ptr<Folder> folder = env->OpenFolder(HoldingFolder(path));
  std::string resolved;
  if (!folder || !env->ResolvePathAt(*folder, FileNameOf(path), &resolved)) return std::string();
  return resolved;
}

// The first of the folders from folder up to the root that root may not rely on.
std::string UnsafeFolderOnTheWay(std::string folder) {
  for (;;) {
    std::string unsafe = UnsafeEntry(folder);
    if (!unsafe.empty() || folder.size() <= 1) return unsafe;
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
    while (!env->GetFileInfo(folder, &info) && folder.size() > 1) folder = HoldingFolder(folder);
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

std::string FirstUnsafePlace(const std::vector<std::string>& paths) {
  for (const std::string& path : paths) {
    std::string unsafe = UnsafePlaceOf(path);
    if (!unsafe.empty()) return unsafe;
  }
  return std::string();
}

std::vector<std::string> LibraryFilesOf(const std::string& name) {
  if (name.find(kPathSeparator) != std::string::npos) return {name};
  Env* env = Env::Current();
  const std::string search = env->GetEnvVar("LD_LIBRARY_PATH");
  std::vector<std::string> files;
  if (search.empty()) return files;
  const std::string program_folder = HoldingFolder(env->ExecutablePath());
  // The loader splits the list at colons and semicolons.
  size_t start = 0;
  for (;;) {
    const size_t end = search.find_first_of(":;", start);
    std::string folder = search.substr(start, end == std::string::npos ? end : end - start);
    for (const std::string origin : {"${ORIGIN}", "$ORIGIN"}) {
      for (size_t at = folder.find(origin); at != std::string::npos;
           at = folder.find(origin, at + program_folder.size())) {
        folder.replace(at, origin.size(), program_folder);
      }
    }
    files.push_back(JoinPath(folder.empty() ? "." : folder, name));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return files;
}

std::string UnsafePermissionsText(const std::string& place) {
  return "Unsafe permissions: " + place + ".";
}

}  // namespace orv
