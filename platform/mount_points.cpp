/*
 * Decides whether a path lies under a mount point that is not currently mounted. FstabMountPoints
 * gathers the expected points from fstab text and MountedPoints the present ones from mountinfo
 * text, both decoding the octal escapes; UnmountedMountPointOf matches the path against both lists
 * and then against the removable-media folders. UnmountedMountPointFromTable reads both tables
 * from files and tries the path as given, then its realpath when the first try finds nothing.
 */
#include "platform/mount_points.h"

#include <limits.h>
#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace orv {
namespace {

// The tables' escapes: a blank, a tab, a line break or a backslash in a path is written
// as a backslash and three octal digits.
std::string DecodeOctalEscapes(const std::string& field) {
  std::string decoded;
  for (size_t i = 0; i < field.size(); ++i) {
    // Needs a backslash and three octal digits; anything else, such as a backslash near the end,
    // is copied unchanged, while "\040" becomes a blank.
    if (field[i] == '\\' && i + 3 < field.size() &&
        std::all_of(field.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                    field.begin() + static_cast<std::ptrdiff_t>(i) + 4,
                    [](char c) { return c >= '0' && c <= '7'; })) {
      decoded += static_cast<char>(((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3) |
                                   (field[i + 3] - '0'));
      i += 3;
    } else {
      decoded += field[i];
    }
  }
  return decoded;
}

std::vector<std::string> Fields(const std::string& line) {
  std::istringstream stream(line);
  std::vector<std::string> fields;
  for (std::string field; stream >> field;) fields.push_back(field);
  return fields;
}

std::string WithoutTrailingSeparators(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// Whether path is folder or lies below it.
bool IsAtOrBelow(const std::string& path, const std::string& folder) {
  return path == folder ||
         (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
          (folder == "/" || path[folder.size()] == '/'));
}

// The first n components of path below prefix ("/media" and 1 give "/media/<name>"), or
// empty when path has fewer.
std::string ComponentsBelow(const std::string& path, const std::string& prefix, int n) {
  // Example: "/run/media/u/disk/x" with "/run/media" and 2 gives "/run/media/u/disk";
  // "/run/media/u" has one component there and gives empty.
  if (!IsAtOrBelow(path, prefix) || path == prefix) return std::string();
  size_t end = prefix.size();
  for (int i = 0; i < n; ++i) {
    if (end >= path.size()) return std::string();
    end = path.find('/', end + 1);
    if (end == std::string::npos) {
      // When the path ends exactly at the nth component, the whole path is that folder.
      return i == n - 1 ? path : std::string();
    }
  }
  return path.substr(0, end);
}

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  // A missing file yields empty text and so no points.
  text << in.rdbuf();
  return text.str();
}

}  // namespace

std::vector<std::string> FstabMountPoints(const std::string& fstab_text) {
  std::vector<std::string> points;
  std::istringstream lines(fstab_text);
  for (std::string line; std::getline(lines, line);) {
    const std::vector<std::string> fields = Fields(line);
    // Blank lines and lines too short are skipped, and a line is a comment only when its first
    // field starts with '#'.
    if (fields.size() < 2 || fields[0][0] == '#') continue;
    const std::string point = WithoutTrailingSeparators(DecodeOctalEscapes(fields[1]));
    // Entries without an absolute path, and the root itself, count as no mount point.
    if (point.empty() || point[0] != '/' || point == "/") continue;
    if (fields.size() >= 3 && fields[2] == "swap") continue;
    points.push_back(point);
  }
  return points;
}

std::vector<std::string> MountedPoints(const std::string& mountinfo_text) {
  std::vector<std::string> points;
  std::istringstream lines(mountinfo_text);
  for (std::string line; std::getline(lines, line);) {
    const std::vector<std::string> fields = Fields(line);
    // The fifth field of a mountinfo line is the mount point.
    if (fields.size() >= 5) points.push_back(DecodeOctalEscapes(fields[4]));
  }
  return points;
}

std::string UnmountedMountPointOf(const std::string& path,
                                  const std::vector<std::string>& expected_points,
                                  const std::vector<std::string>& mounted) {
  const std::string target = WithoutTrailingSeparators(path);
  for (const std::string& point : expected_points) {
    if (!IsAtOrBelow(target, point)) continue;
    // Points are tried in fstab order, and the first one that holds the path and is absent from
    // the mounted list is returned.
    if (std::find(mounted.begin(), mounted.end(), point) == mounted.end()) return point;
  }
  // Below the folders that removable media are mounted in, a path is in place only on a
  // medium mounted there ("/media/<name>", "/media/<user>/<name>",
  // "/run/media/<user>/<name>").
  const struct {
    const char* root;
    int depth;  // the components of the folder a medium usually takes
  } media_roots[] = {{"/media", 1}, {"/run/media", 2}};
  for (const auto& media : media_roots) {
    const std::string root = media.root;
    // The media root itself is not judged, only paths below it.
    if (target == root || !IsAtOrBelow(target, root)) continue;
    // Any mount strictly below the media root that holds the target means the medium is there.
    const bool on_medium = std::any_of(mounted.begin(), mounted.end(), [&](const std::string& m) {
      return m != root && IsAtOrBelow(m, root) && IsAtOrBelow(target, m);
    });
    if (on_medium) continue;
    const std::string folder = ComponentsBelow(target, root, media.depth);
    // Example: "/media/usb/docs" with nothing mounted under "/media" gives "/media/usb"; a path
    // too short to name a medium's folder is returned whole.
    return folder.empty() ? target : folder;
  }
  return std::string();
}

std::string UnmountedMountPointFromTable(const std::string& path, const std::string& fstab_file) {
  const std::vector<std::string> expected = FstabMountPoints(ReadWhole(fstab_file));
  const std::vector<std::string> mounted = MountedPoints(ReadWhole("/proc/self/mountinfo"));
  std::string point = UnmountedMountPointOf(path, expected, mounted);
  if (!point.empty()) return point;
  char resolved[PATH_MAX];
  // When realpath fails, as for a path that does not exist, only the first check stands.
  if (::realpath(path.c_str(), resolved) == nullptr) return std::string();
  // The resolved path catches a symbolic link that leads into an unmounted point.
  return UnmountedMountPointOf(resolved, expected, mounted);
}

}  // namespace orv
