// The parts of the test environment that need Windows: temporary folders below the
// system's temporary folder, their files written through wide-character names.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "platform/path.h"
#include "platform/test_env.h"
#include "platform/windows_text.h"

namespace orv {
namespace {

// The file system's name for a UTF-8 path.
std::filesystem::path FsPath(const std::string& path) {
  std::wstring wide;
  EXPECT_TRUE(WideFromUtf8(path, &wide)) << path;
  return std::filesystem::path(wide);
}

}  // namespace

TempFolder::TempFolder() {
  const std::string base = Env::Default()->TempFolder();
  std::random_device random;
  for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
    const std::string candidate = JoinPath(base, "orvtest" + std::to_string(random()));
    if (Env::Default()->MakeFolder(candidate)) path_ = candidate;
  }
  EXPECT_FALSE(path_.empty()) << "no temporary folder in " << base;
}

TempFolder::~TempFolder() {
  if (path_.empty()) return;
  // Read-only files cannot be deleted on Windows until the flag is cleared. Links are
  // deleted, never followed.
  std::error_code ignored;
  const std::filesystem::path root = FsPath(path_);
  for (auto it = std::filesystem::recursive_directory_iterator(root, ignored);
       !ignored && it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    ::SetFileAttributesW(it->path().c_str(), FILE_ATTRIBUTE_NORMAL);
  }
  std::filesystem::remove_all(root, ignored);
}

std::string TempFolder::operator/(const std::string& name) const {
  return JoinPath(path_, name);
}

std::string TempFolder::Write(const std::string& relative, std::string_view contents) const {
  std::string full = JoinPath(path_, relative);
  const std::filesystem::path file = FsPath(full);
  std::error_code error;
  std::filesystem::create_directories(file.parent_path(), error);
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
  return full;
}

}  // namespace orv
