#include "platform/path.h"

#include "platform/env.h"

namespace orv {

std::string FolderPartOf(const std::string& path) {
  size_t at = path.rfind(kPathSeparator);
  return at == std::string::npos ? std::string() : path.substr(0, at + 1);
}

std::string FileNameOf(const std::string& path) {
  size_t at = path.rfind(kPathSeparator);
  return at == std::string::npos ? path : path.substr(at + 1);
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return WithTrailingSeparator(folder) + name;
}

std::string WithTrailingSeparator(const std::string& path) {
  if (!path.empty() && path.back() == kPathSeparator) return path;
  return path + kPathSeparator;
}

bool IsAbsolutePath(const std::string& path) {
  if (!path.empty() && path[0] == kPathSeparator) return true;
  if (!kDriveLetters || path.size() < 2 || path[1] != ':') return false;
  const char letter = static_cast<char>(path[0] | 0x20);
  return letter >= 'a' && letter <= 'z';
}

namespace {

bool StartsWith(const std::string& text, const char* prefix) {
  return text.rfind(prefix, 0) == 0;
}

// The length of the "\\server\share" part of a network path whose server name starts at
// start; the whole path when it ends within the share's name.
size_t ShareEnd(const std::string& path, size_t start) {
  const size_t server_end = path.find(kPathSeparator, start);
  if (server_end == std::string::npos) return path.size();
  const size_t share_end = path.find(kPathSeparator, server_end + 1);
  return share_end == std::string::npos ? path.size() : share_end;
}

}  // namespace

std::string RootOf(const std::string& path) {
  if (!IsAbsolutePath(path)) return std::string();
  if (!kDriveLetters) return std::string(1, kPathSeparator);
  size_t end = 0;
  if (StartsWith(path, "\\\\?\\UNC\\")) {
    end = ShareEnd(path, 8);
  } else if (StartsWith(path, "\\\\?\\")) {
    end = path.size() >= 6 && path[5] == ':' ? 6 : 4;
  } else if (StartsWith(path, "\\\\")) {
    end = ShareEnd(path, 2);
  } else if (path[0] != kPathSeparator) {
    end = 2;  // "C:"
  }
  return WithTrailingSeparator(path.substr(0, end));
}

bool IsShareName(const std::string& path) {
  if (!kDriveLetters) return false;
  if (StartsWith(path, "\\\\?\\UNC\\")) return path.size() > 8;
  // "\\?\C:\..." is a local path in its long form, "\\.\" a device's name.
  return StartsWith(path, "\\\\") && !StartsWith(path, "\\\\?\\") && !StartsWith(path, "\\\\.\\") &&
         path.size() > 2;
}

std::string HoldingFolder(const std::string& path) {
  const std::string root = RootOf(path);
  std::string folder = FolderPartOf(path);
  while (folder.size() > root.size() && folder.back() == kPathSeparator) folder.pop_back();
  if (folder.size() <= root.size()) return root.empty() ? std::string(1, kPathSeparator) : root;
  return folder;
}

std::string PathFrom(const std::string& folder, const std::string& path) {
  if (IsAbsolutePath(path)) return path;
  return JoinPath(folder, path);
}

}  // namespace orv
