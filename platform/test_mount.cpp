#include "platform/test_mount.h"

#include <sys/mount.h>

#include <cerrno>
#include <cstring>

namespace orv {

std::unique_ptr<TestMount> TestMount::ReadOnly(const std::string& folder, std::string* reason) {
  if (::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0) {
    if (reason) *reason = std::strerror(errno);
    return nullptr;
  }
  std::unique_ptr<TestMount> mounted(new TestMount(folder));
  if (::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
    if (reason) *reason = std::strerror(errno);
    return nullptr;  // the destructor removes the bind mount
  }
  return mounted;
}

std::unique_ptr<TestMount> TestMount::Tmpfs(const std::string& folder, int64_t bytes,
                                            std::string* reason) {
  std::string options = "size=" + std::to_string(bytes);
  if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) != 0) {
    if (reason) *reason = std::strerror(errno);
    return nullptr;
  }
  return std::unique_ptr<TestMount>(new TestMount(folder));
}

TestMount::~TestMount() {
  ::umount2(folder_.c_str(), MNT_DETACH);
}

}  // namespace orv
