// The settings file's bounded memory, measured in a child process: fork and the child's
// peak memory as the system reports it, which need POSIX.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>

#include "platform/test_env.h"
#include "settings/backup_settings.h"

namespace orv {
namespace {

// A settings file of 100 MB is read once per run, and the run's reads and its counter
// write-back need memory of the order of the file's size, whatever its lines look like.
// Each case runs in a child process, whose peak memory the system reports.
TEST(BackupSettingsTest, AHundredMegabyteFileIsReadOnceInBoundedMemory) {
  constexpr size_t kSize = size_t{100} << 20;
  const std::string settings =
      "[Console Backup]\r\nHost=db1\r\nBackup Drive=/backups\r\nBackup Number=2\r\n";
  struct Shape {
    const char* name;
    std::function<void(std::ofstream&)> write;
  } shapes[] = {
      {"empty lines before the section",
       [&](std::ofstream& out) { out << std::string(kSize, '\n') << settings; }},
      {"one long line after the section",
       [&](std::ofstream& out) { out << settings << "; " << std::string(kSize, 'c') << "\r\n"; }},
      {"short foreign entries inside the section",
       [&](std::ofstream& out) {
         out << settings;
         const std::string block = [] {
           std::string lines;
           while (lines.size() < (1 << 20)) lines += "x=1\n";
           return lines;
         }();
         for (size_t written = 0; written < kSize; written += block.size()) out << block;
       }},
  };
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.name);
    TempFolder dir;
    const std::string path = dir / kSettingsFileName;
    {
      std::ofstream out(path, std::ios::binary);
      shape.write(out);
    }
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      int code = 0;
      {
        TestEnv env;
        SettingsFile file(path);
        const BackupSettings read = ReadBackupSettings(file, BackupSettings::ConsoleDefaults());
        if (read.host != "db1" || read.backup_drive != "/backups" || read.backup_number != 2) {
          code = 2;
        } else if (env.whole_reads[path] != 1) {
          code = 3;
        } else {
          WriteBackupNumber(file, 3);
        }
      }
      ::_exit(code);
    }
    int status = 0;
    struct rusage usage = {};
    ASSERT_EQ(::wait4(child, &status, 0, &usage), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "2: values read wrong, 3: the file was read more than once";
    const int64_t peak_bytes = static_cast<int64_t>(usage.ru_maxrss) * 1024;
    EXPECT_LT(peak_bytes, static_cast<int64_t>(5 * kSize)) << peak_bytes / (1 << 20) << " MiB";
    EXPECT_EQ(
        ReadBackupSettings(SettingsFile(path), BackupSettings::ConsoleDefaults()).backup_number, 3);
  }
}

}  // namespace
}  // namespace orv
