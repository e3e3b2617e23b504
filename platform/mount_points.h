// Volumes that should be mounted: a destination on a disk that is not plugged in, or a
// share that is not mounted, is an empty folder on the system disk, and an archive
// written there is no backup that leaves the machine.
#pragma once

#include <string>
#include <vector>

namespace orv {

inline constexpr char kFstabFile[] = "/etc/fstab";

// The mount points that a file system table's text names, in its order: the second
// field of each line that is no comment, with the table's octal escapes ("\040" for a
// blank) decoded. Swap areas, "none" and the root are left out.
std::vector<std::string> FstabMountPoints(const std::string& fstab_text);

// The mount points in force, from the text of the kernel's mount table of a process
// (/proc/self/mountinfo: the fifth field of each line, escapes decoded).
std::vector<std::string> MountedPoints(const std::string& mountinfo_text);

// The mount point that path is, or lies below, that is expected to be mounted and is not
// in mounted; empty when there is none. Expected are the table's mount points, and below
// "/media" and "/run/media", where removable media are mounted, a medium mounted at or
// above path (the folder named then is "/media/<name>" or "/run/media/<user>/<name>").
// path is absolute; trailing separators do not count.
std::string UnmountedMountPointOf(const std::string& path,
                                  const std::vector<std::string>& expected_points,
                                  const std::vector<std::string>& mounted);

// UnmountedMountPointOf for path as written and for the folder its links lead to, with
// the table read from fstab_file and the mounts of this process.
std::string UnmountedMountPointFromTable(const std::string& path, const std::string& fstab_file);

}  // namespace orv
