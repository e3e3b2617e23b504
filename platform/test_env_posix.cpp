// The parts of the test environment that need POSIX: the places of the cron file and the
// file system table, elevation through pkexec, and temporary folders with their modes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/cron_task.h"
#include "platform/mount_points.h"
#include "platform/path.h"
#include "platform/pkexec_elevation.h"
#include "platform/test_env.h"

namespace orv {

std::string TestEnv::UnmountedVolumeOf(const std::string& path) {
  if (!fstab_file) return EnvWrapper::UnmountedVolumeOf(path);
  return UnmountedMountPointFromTable(FullPath(path), *fstab_file);
}

bool TestEnv::ScheduleDailyTask(const DailyTask& task, std::string* reason) {
  if (!cron_places) return EnvWrapper::ScheduleDailyTask(task, reason);
  return WriteCronTask(this, cron_places->cron_folder, cron_places->run_folder, task, reason);
}

bool TestEnv::ReadDailyTask(const std::string& name, std::optional<DailyTask>* task,
                            std::string* reason) {
  if (!cron_places) return EnvWrapper::ReadDailyTask(name, task, reason);
  return ReadCronTask(this, cron_places->cron_folder, name, task, reason);
}

ElevationOutcome TestEnv::StartElevatedCopy() {
  return StartElevatedCopyThroughPkexec(this);
}

std::string TestEnv::ElevationAdvice(ElevationOutcome outcome) {
  return PkexecElevationAdvice(outcome, ExecutablePath());
}

namespace {

// Where temporary folders are made: below kRootTestFolder (root's, 0755) when run as
// root, otherwise in the system's temporary folder.
std::filesystem::path TempFolderBase() {
  if (::geteuid() != 0) return std::filesystem::temp_directory_path();
  ::mkdir(kRootTestFolder, 0755);
  struct stat st;
  if (::lstat(kRootTestFolder, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != 0 ||
      (st.st_mode & 0022) != 0) {
    ADD_FAILURE() << kRootTestFolder << " is not root's own folder";
  }
  return kRootTestFolder;
}

}  // namespace

TempFolder::TempFolder() {
  std::string pattern = (TempFolderBase() / "orvtestXXXXXX").string();
  char* made = ::mkdtemp(pattern.data());
  path_ = made ? made : std::string();
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  // Read-only files are deletable by the folder's owner on POSIX, so this clears all.
  std::filesystem::remove_all(path_, ignored);
}

std::string TempFolder::operator/(const std::string& name) const {
  return JoinPath(path_, name);
}

void TempFolder::OpenToReaders() const {
  std::error_code error;
  std::filesystem::permissions(path_, std::filesystem::perms(0755), error);
  EXPECT_FALSE(error) << path_ << ": " << error.message();
}

std::string TempFolder::Write(const std::string& relative, std::string_view contents) const {
  std::string full = JoinPath(path_, relative);
  std::filesystem::create_directories(std::filesystem::path(full).parent_path());
  std::ofstream out(full, std::ios::binary | std::ios::trunc);
  out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
  return full;
}

}  // namespace orv
