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

std::string PathFrom(const std::string& folder, const std::string& path) {
  if (IsAbsolutePath(path)) return path;
  return JoinPath(folder, path);
}

}  // namespace orv
