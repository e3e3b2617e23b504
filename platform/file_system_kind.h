// Which file systems count as network file systems. Pure functions over what the system
// reports for a mount, so that every kind can be checked without mounting it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace orv {

// Whether a file system lies across the network, from its magic number (statfs) and
// its type name as the mount table gives it ("nfs4", "fuse.sshfs", "fuseblk"). FUSE
// has one magic number for all its file systems: those on a local block device
// ("fuseblk": NTFS or exFAT disks) are local, every other one counts as network.
bool IsNetworkFileSystem(uint64_t magic, std::string_view type);

// The type name of the mount with the given device number in a mount table in the
// format of /proc/self/mountinfo; empty when no line names that device.
std::string MountTypeOf(std::string_view mountinfo, unsigned major, unsigned minor);

}  // namespace orv
