// Path helpers: pure text functions over this platform's path syntax.
#pragma once

#include <string>

namespace orv {

// The folder part of a path, up to and including its last separator; empty when the
// path has none.
std::string FolderPartOf(const std::string& path);
// The last component of a path (everything after its last separator).
std::string FileNameOf(const std::string& path);
// folder + separator + name, with exactly one separator between them; an empty folder
// gives name alone.
std::string JoinPath(const std::string& folder, const std::string& name);
// The path with one separator at its end.
std::string WithTrailingSeparator(const std::string& path);
// Whether path starts at the root of a volume: with a separator, or where the platform
// has drive letters, with one and a colon ("C:", "C:\\data"; the system resolves the
// rest of a drive-relative "C:data" itself).
bool IsAbsolutePath(const std::string& path);
// The root that an absolute path starts at, with its separator: "/" on POSIX; on Windows
// "C:\\" for a drive, "\\\\server\\share\\" for a network share, and the same behind the
// "\\\\?\\" and "\\\\?\\UNC\\" prefixes. Empty for a relative path. A folder walk upwards
// ends there.
std::string RootOf(const std::string& path);
// Whether path names a place on a network share by its universal name,
// "\\\\server\\share\\..." or "\\\\?\\UNC\\server\\share\\..."; never where the platform has no
// drive letters (Windows' rule only).
bool IsShareName(const std::string& path);
// The folder that holds an absolute path, without a trailing separator (the root keeps
// its own, "/" or "C:\\"); the root for the root itself.
std::string HoldingFolder(const std::string& path);
// path as seen from folder: path itself when it is absolute, otherwise JoinPath(folder,
// path).
std::string PathFrom(const std::string& folder, const std::string& path);

}  // namespace orv
