// TestMount: a real file system mounted over a test folder for the life of the object,
// to cause faults that are otherwise hard to cause as root: a read-only medium, or a
// tiny volume that runs out of space. Mounting needs root; the factories return
// nullptr (with the reason) when the system refuses, and the test then skips.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace orv {

class TestMount {
 public:
  // Makes folder a read-only view of itself: its files stay readable, nothing in it
  // can be created, replaced or deleted.
  static std::unique_ptr<TestMount> ReadOnly(const std::string& folder,
                                             std::string* reason = nullptr);
  // Mounts an empty memory file system of the given size over folder.
  static std::unique_ptr<TestMount> Tmpfs(const std::string& folder, int64_t bytes,
                                          std::string* reason = nullptr);
  // Unmounts; the folder shows its own contents again.
  ~TestMount();
  TestMount(const TestMount&) = delete;
  TestMount& operator=(const TestMount&) = delete;

 private:
  explicit TestMount(std::string folder) : folder_(std::move(folder)) {}
  std::string folder_;
};

}  // namespace orv
