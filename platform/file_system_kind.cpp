#include "platform/file_system_kind.h"

#include <vector>

namespace orv {
namespace {

constexpr uint64_t kFuseMagic = 0x65735546;

bool IsNetworkMagic(uint64_t magic) {
  switch (magic) {
    case 0x6969:      // NFS
    case 0xFF534D42:  // CIFS
    case 0x517B:      // SMB
    case 0xFE534D42:  // SMB2
    case 0x01021997:  // 9p
    case 0x564C:      // NCP
    case 0x73757245:  // Coda
    case 0x5346414F:  // AFS
    case 0x00C36400:  // Ceph
      return true;
    default:
      return false;
  }
}

std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t at = 0;
  while (at < line.size()) {
    size_t end = line.find(' ', at);
    if (end == std::string_view::npos) end = line.size();
    if (end > at) fields.push_back(line.substr(at, end - at));
    at = end + 1;
  }
  return fields;
}

}  // namespace

bool IsNetworkFileSystem(uint64_t magic, std::string_view type) {
  if (magic == kFuseMagic) return type != "fuseblk";
  return IsNetworkMagic(magic);
}

std::string MountTypeOf(std::string_view mountinfo, unsigned major, unsigned minor) {
  // "36 35 98:0 /mnt1 /mnt2 rw,noatime master:1 - ext3 /dev/root rw": the device is the
  // third field, the type follows the lone "-" that ends the optional fields.
  const std::string device = std::to_string(major) + ":" + std::to_string(minor);
  size_t at = 0;
  while (at < mountinfo.size()) {
    size_t end = mountinfo.find('\n', at);
    if (end == std::string_view::npos) end = mountinfo.size();
    std::vector<std::string_view> fields = Fields(mountinfo.substr(at, end - at));
    at = end + 1;
    if (fields.size() < 3 || fields[2] != device) continue;
    for (size_t i = 6; i + 1 < fields.size(); ++i)
      if (fields[i] == "-") return std::string(fields[i + 1]);
  }
  return std::string();
}

}  // namespace orv
