#include "platform/test_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>

#include "platform/path.h"

namespace orv {
namespace {

// Whether key is among the injected faults; the fault's reason then goes into *reason.
bool Refuses(const std::set<std::string>& faults, const std::string& key, int error,
             std::string* reason) {
  if (!faults.count(key)) return false;
  if (reason) *reason = std::strerror(error);
  return true;
}

// A file whose seeks, reads or writes fail as its fault says; the rest is forwarded.
class FaultyFile : public File {
 public:
  FaultyFile(std::unique_ptr<File> file, TestEnv::FileFault fault,
             std::optional<int64_t> room = std::nullopt)
      : file_(std::move(file)), fault_(std::move(fault)), room_(room) {}
  size_t Read(void* buffer, size_t count) override {
    return fault_.reads ? 0 : file_->Read(buffer, count);
  }
  size_t Write(const void* buffer, size_t count) override {
    if (fault_.writes) return 0;
    if (room_) {
      const int64_t left = std::max<int64_t>(0, *room_ - file_->Position());
      count = static_cast<size_t>(std::min<int64_t>(left, static_cast<int64_t>(count)));
    }
    return file_->Write(buffer, count);
  }
  bool Seek(int64_t position) override { return !fault_.seeks && file_->Seek(position); }
  int64_t Position() override { return file_->Position(); }
  int64_t Size() override { return file_->Size(); }
  bool Truncate(int64_t size) override { return file_->Truncate(size); }
  std::string Identity() override { return file_->Identity(); }
  std::string LastError() override {
    if (room_) return std::strerror(ENOSPC);
    return fault_.reads || fault_.writes ? "Input/output error" : file_->LastError();
  }
  bool LinkAs(const std::string& path, std::string* reason) override {
    return file_->LinkAs(path, reason);
  }

 private:
  std::unique_ptr<File> file_;
  TestEnv::FileFault fault_;
  std::optional<int64_t> room_;
};

}  // namespace

TestEnv::TestEnv() : EnvWrapper(Env::Default()) {
  Env::SetCurrent(this);
}

TestEnv::~TestEnv() {
  Env::SetCurrent(nullptr);
}

void TestEnv::SetLocalTime(int year, int month, int day, int hour, int minute, int second,
                           int millisecond) {
  struct tm parts = {};
  parts.tm_year = year - 1900;
  parts.tm_mon = month - 1;
  parts.tm_mday = day;
  parts.tm_hour = hour;
  parts.tm_min = minute;
  parts.tm_sec = second;
  parts.tm_isdst = -1;
  time_t seconds = std::mktime(&parts);
  fixed_clock =
      std::chrono::system_clock::from_time_t(seconds) + std::chrono::milliseconds(millisecond);
}

std::string TestEnv::ExecutablePath() {
  return executable_path ? *executable_path : EnvWrapper::ExecutablePath();
}

void TestEnv::SleepMs(int milliseconds) {
  slept_ms += milliseconds;
  if (fixed_clock) *fixed_clock += std::chrono::milliseconds(milliseconds);
  if (real_sleeps) EnvWrapper::SleepMs(milliseconds);
}

std::chrono::system_clock::time_point TestEnv::Clock() {
  return fixed_clock ? *fixed_clock : EnvWrapper::Clock();
}

LocaleInfo TestEnv::Locale() {
  return locale ? *locale : EnvWrapper::Locale();
}

bool TestEnv::RemoveFile(const std::string& path, std::string* reason) {
  if (Refuses(failing_deletes, path, EACCES, reason)) return false;
  return EnvWrapper::RemoveFile(path, reason);
}

bool TestEnv::DeleteUnusedFile(const std::string& path, bool* in_use, std::string* reason) {
  *in_use = false;
  if (Refuses(failing_deletes, path, EACCES, reason)) return false;
  return EnvWrapper::DeleteUnusedFile(path, in_use, reason);
}

bool TestEnv::RenameFile(const std::string& from, const std::string& to, std::string* reason) {
  if (Refuses(failing_renames, to, EACCES, reason)) return false;
  if (before_rename) before_rename(from, to);
  return EnvWrapper::RenameFile(from, to, reason);
}

bool TestEnv::RenameFileIfSame(const std::string& from, const std::string& to,
                               const std::string& identity, std::string* reason) {
  if (Refuses(failing_renames, to, EACCES, reason)) return false;
  if (before_rename) before_rename(from, to);
  return EnvWrapper::RenameFileIfSame(from, to, identity, reason);
}

std::unique_ptr<File> TestEnv::CopyToTempFile(const std::string& from, const std::string& folder,
                                              const std::string& prefix, std::string* path,
                                              std::string* reason) {
  if (on_copy) on_copy();
  if (!copy_fails_after) {
    std::unique_ptr<File> copy = EnvWrapper::CopyToTempFile(from, folder, prefix, path, reason);
    if (copy && copy_corrupts_at) {
      std::unique_ptr<File> spoilt = EnvWrapper::OpenFile(*path, OpenMode::kReadWrite);
      char byte = 0;
      if (!spoilt || !spoilt->Seek(*copy_corrupts_at) || spoilt->Read(&byte, 1) != 1) {
        ADD_FAILURE() << "cannot spoil the copy " << *path;
        return copy;
      }
      byte = static_cast<char>(byte ^ 0x5A);
      EXPECT_TRUE(spoilt->Seek(*copy_corrupts_at) && spoilt->Write(&byte, 1) == 1);
    }
    return copy;
  }
  std::string contents;
  if (!EnvWrapper::ReadFile(from, &contents, reason)) return nullptr;
  std::string partial;
  auto file = EnvWrapper::CreateTempFile(folder, prefix, &partial, reason);
  if (!file) return nullptr;
  file->Write(contents.data(),
              static_cast<size_t>(std::min<int64_t>(*copy_fails_after, contents.size())));
  file.reset();
  EnvWrapper::RemoveFile(partial);
  if (reason) *reason = std::strerror(ENOSPC);
  return nullptr;
}

std::unique_ptr<File> TestEnv::CreateTempFile(const std::string& folder, const std::string& prefix,
                                              std::string* path, std::string* reason) {
  std::unique_ptr<File> file = EnvWrapper::CreateTempFile(folder, prefix, path, reason);
  if (!file) return nullptr;
  file = WithFaults(*path, std::move(file), reason);
  if (!file) EnvWrapper::RemoveFile(*path);
  return file;
}

bool TestEnv::FreeBytes(const std::string& path, int64_t* bytes) {
  if (!free_bytes) return EnvWrapper::FreeBytes(path, bytes);
  *bytes = *free_bytes;
  return true;
}

bool TestEnv::IsNetworkPath(const std::string& path) {
  return network ? *network : EnvWrapper::IsNetworkPath(path);
}

bool TestEnv::IsRemovableDrive(const std::string& path) {
  return removable ? *removable : EnvWrapper::IsRemovableDrive(path);
}

std::unique_ptr<File> TestEnv::OpenFile(const std::string& path, OpenMode mode,
                                        std::string* reason) {
  if (Refuses(failing_opens, path, EACCES, reason)) return nullptr;
  return WithFaults(path, EnvWrapper::OpenFile(path, mode, reason), reason);
}

std::unique_ptr<File> TestEnv::OpenFileAt(Folder& folder, const std::string& relative,
                                          std::string* reason) {
  std::string path = JoinPath(folder.Path(), relative);
  if (Refuses(failing_opens, path, EACCES, reason)) return nullptr;
  return WithFaults(path, EnvWrapper::OpenFileAt(folder, relative, reason), reason);
}

std::unique_ptr<File> TestEnv::WithFaults(const std::string& path, std::unique_ptr<File> file,
                                          std::string* reason) {
  for (const FileFault& fault : file_faults) {
    if (!file || FileNameOf(path).rfind(fault.prefix, 0) != 0) continue;
    if (fault.opens) {
      if (reason) *reason = std::strerror(EACCES);
      return nullptr;
    }
    file = std::make_unique<FaultyFile>(std::move(file), fault);
  }
  if (file && small_medium && FileNameOf(path).rfind(small_medium->prefix, 0) == 0) {
    file = std::make_unique<FaultyFile>(std::move(file), FileFault{.prefix = small_medium->prefix},
                                        small_medium->bytes);
  }
  return file;
}

bool TestEnv::ListFolder(Folder& folder, std::vector<FileInfo>* entries,
                         std::vector<EntryFailure>* failures, std::string* reason) {
  if (failing_listings.count(folder.Path())) {
    entries->clear();
    failures->clear();
    if (reason) *reason = std::strerror(EACCES);
    return false;
  }
  if (!EnvWrapper::ListFolder(folder, entries, failures, reason)) return false;
  auto failing = [&](const FileInfo& entry) {
    if (!failing_entries.count(JoinPath(folder.Path(), entry.name))) return false;
    failures->push_back({entry.name, std::strerror(EIO)});
    return true;
  };
  entries->erase(std::remove_if(entries->begin(), entries->end(), failing), entries->end());
  return true;
}

bool TestEnv::GetFileInfoAt(Folder& folder, const std::string& relative, FileInfo* info,
                            std::string* reason) {
  if (failing_entries.count(JoinPath(folder.Path(), relative))) {
    if (reason) *reason = std::strerror(EIO);
    return false;
  }
  return EnvWrapper::GetFileInfoAt(folder, relative, info, reason);
}

bool TestEnv::AskForMedium(const std::string& caption, const std::string& text) {
  ++medium_prompts;
  return medium_prompt ? medium_prompt(caption, text) : false;
}

bool TestEnv::WriteFileAtomic(const std::string& path, std::string_view contents,
                              std::string* reason) {
  if (Refuses(failing_writes, path, EACCES, reason)) return false;
  return EnvWrapper::WriteFileAtomic(path, contents, reason);
}

bool TestEnv::WriteFileAtomicThroughLinks(const std::string& path, std::string_view contents,
                                          std::string* reason) {
  if (Refuses(failing_writes, path, EACCES, reason)) return false;
  return EnvWrapper::WriteFileAtomicThroughLinks(path, contents, reason);
}

bool TestEnv::ReadFile(const std::string& path, std::string* contents, std::string* reason) {
  ++whole_reads[path];
  return EnvWrapper::ReadFile(path, contents, reason);
}

std::string TestEnv::GetEnvVar(const std::string& name) {
  auto found = env_vars.find(name);
  return found != env_vars.end() ? found->second : EnvWrapper::GetEnvVar(name);
}

bool TestEnv::RunProcess(const std::vector<std::string>& argv, int* exit_code, std::string* reason,
                         std::string* error_output) {
  processes.push_back(argv);
  if (!process_exit_code) return EnvWrapper::RunProcess(argv, exit_code, reason, error_output);
  if (*process_exit_code < 0) {
    if (reason) *reason = std::strerror(ENOENT);
    return false;
  }
  *exit_code = *process_exit_code;
  if (error_output) *error_output = process_error_output;
  return true;
}

std::string FileContents(const std::string& path) {
  std::string contents;
  EXPECT_TRUE(Env::Default()->ReadFile(path, &contents)) << path;
  return contents;
}

std::vector<std::string> EntryNames(const std::string& folder) {
  std::vector<FileInfo> entries;
  Env::Default()->ListDirectory(folder, &entries);
  std::vector<std::string> names;
  for (const FileInfo& entry : entries) names.push_back(entry.name);
  return names;
}

std::string RandomBytes(size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

}  // namespace orv
