// The fixtures of the compression, copy and pruning stages' tests, shared by the cases
// both builds run (*_stage_test.cpp) and the Linux-only ones (*_stage_posix_test.cpp):
// a run state with its folders, the fixed clock and locale, and running a stage to its
// end. Each file derives its own fixture from these, since one test program holds both.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "console/compress_stage.h"
#include "console/copy_stage.h"
#include "console/prune_stage.h"
#include "console/test_support.h"
#include "platform/env.h"
#include "platform/path.h"
#include "zip_testing/tool_archive.h"

namespace orv {

// Text that deflates well, long enough to need several blocks.
inline std::string Compressible(const std::string& seed, size_t size) {
  std::string text;
  for (int i = 0; text.size() < size; ++i) {
    text += seed + " line " + std::to_string(i % 97) + " of the sample data\r\n";
  }
  text.resize(size);
  return text;
}

// The compression stage with a backup folder that holds a backup file and a data folder
// for the documents.
class CompressStageFixture : public ::testing::Test {
 protected:
  CompressStageFixture() {
    env_.SetLocalTime(2024, 3, 5, 14, 5, 9, 42);
    env_.locale = LocaleInfo::English();
    backup_ = backups_.Write(BackupFileName, Compressible("backup", 300000));
    state_.BackupFolder = backups_.path() + kPathSeparator;
    state_.Plan.documents_folder = data_ / "DOCMAN";
  }

  // Runs the stage to its end; false when it ended the run.
  bool RunStage() {
    BackupCompression compression(state_);
    return RunStageToEnd(state_, [&] { return CompressBackup(compression); });
  }

  // The stored name of a file below the data folder: its full path less its drive (where
  // there are drive letters) and its leading separators, with "/" between folders.
  std::string Stored(const std::string& relative) {
    std::string name = data_ / relative;
    if (kDriveLetters && name.size() > 1 && name[1] == ':') name.erase(0, 2);
    name.erase(0, name.find_first_not_of(kPathSeparator));
    std::replace(name.begin(), name.end(), kPathSeparator, '/');
    return name;
  }

  TestEnv env_;
  CurrentFolder cwd_;
  TempFolder backups_;  // the folder the server writes the backup file into
  TempFolder data_;
  RunState state_;
  std::string backup_;
};

// The last lines the console shows before its window closes.
inline const std::string kClosing =
    "\r\n\r\nThis window closes automatically." + std::string(30, '>');

// The log's lines with the one that names the copy being verified written as
// "Verifying <copy in FOLDER>.", whatever name the copy had while it was written.
inline std::vector<std::string> WithCopyNamed(std::vector<std::string> lines,
                                              const std::string& folder) {
  for (std::string& line : lines) {
    if (line.starts_with("Verifying " + folder + kPathSeparator) && line.ends_with(".")) {
      line = "Verifying <copy in " + folder + ">.";
    }
  }
  return lines;
}

// The copy stage with today's working archive in the current directory and a numbered
// destination folder.
class CopyStageFixture : public ::testing::Test {
 protected:
  CopyStageFixture() {
    env_.SetLocalTime(2024, 3, 5, 14, 5, 9, 42);
    env_.locale = LocaleInfo::English();
    env_.network = false;
    archive_ = MakeArchive(std::string(3000, 'n') + "today's backup", false);
    state_.Plan.destination = destination_.path();
    state_.Plan.naming = PlannedNaming("Numbered", std::to_string(3));
  }

  // Writes the backup file and the working archive that holds it (made by the zip tool or
  // laid out as it does it, deflated or stored) and gives the archive's bytes.
  std::string MakeArchive(const std::string& backup, bool stored) {
    cwd_.folder().Write(BackupFileName, backup);
    Env::Default()->RemoveFile(cwd_ / ArchiveName);
    EXPECT_TRUE(WriteToolArchive(cwd_.folder().path(), ArchiveName, {BackupFileName}, stored));
    return FileContents(cwd_ / ArchiveName);
  }

  // Runs the stage to its end; false (and the process's exit) when it ended the run.
  bool RunStage() {
    return RunStageToEnd(state_, [&] { return CopyToDestination(state_); });
  }

  // The saved log of a run that ended, less its stamps (the last line is plain) and less
  // the line before it, which must say that no notice could go out.
  std::vector<std::string> SavedLog() {
    std::vector<std::string> lines = ReadCrLfLines(cwd_ / LogFileName);
    if (lines.size() < 2) return lines;
    std::string last = lines.back();
    lines.pop_back();
    std::vector<std::string> texts = UnstampedLines(lines);
    EXPECT_EQ(texts.back(), kNoConnectionNoticeLine);
    texts.back() = last;
    return texts;
  }

  // Copies into destination, where the file at path, "kept", cannot be replaced: the copy
  // fails, the file stays as it was, and the console and the log say why.
  void ExpectTheCopyFailsAndTheFileStays(const TempFolder& destination, const std::string& path) {
    env_.console.clear();
    state_ = RunState();
    state_.Plan.destination = destination.path();
    state_.Plan.naming = PlannedNaming("Numbered", "0");

    EXPECT_FALSE(RunStage());

    EXPECT_EQ(FileContents(path), "kept");
    EXPECT_EQ(EntryNames(destination.path()), std::vector<std::string>{"ORV3BAK.ZIP"});
    EXPECT_NE(env_.console.find("### Could not copy ORV3BAK.ZIP to " + path + ". \r\n"),
              std::string::npos);
    EXPECT_EQ(WithCopyNamed(SavedLog(), destination.path()),
              (std::vector<std::string>{
                  "Starting copy process: ORV3BAK.ZIP to " + destination.path() + ".",
                  "Copying ORV3BAK.ZIP to " + path + ".",
                  "Verifying <copy in " + destination.path() + ">.",
                  "Verified: 1 file(s), 3014 bytes.", "### Copy failed: Permission denied.",
                  "### Could not copy ORV3BAK.ZIP to " + path + ". ",
                  "### Abnormal Termination. Copy to " + path + " failed."}));
  }

  TestEnv env_;
  CurrentFolder cwd_;
  TempFolder destination_;
  RunState state_;
  std::string archive_;
};

// Pruning in a destination folder whose archives were written at chosen ages.
class PruneFixture : public ::testing::Test {
 protected:
  PruneFixture() {
    env_.SetLocalTime(2024, 3, 15, 14, 5, 10);
    env_.locale = LocaleInfo::English();
    state_.Plan.destination = destination_.path();
    state_.DestinationFileName = "ORV3BAK_20240315_1405.ZIP";
  }

  // Writes a file into folder, last written `age` before the test's clock.
  std::string Archive(const TempFolder& folder, const std::string& name,
                      std::chrono::system_clock::duration age) {
    std::string path = folder.Write(name, "archive " + name);
    std::filesystem::last_write_time(path,
                                     std::chrono::file_clock::from_sys(*env_.fixed_clock - age));
    return path;
  }
  std::string Archive(const std::string& name, std::chrono::system_clock::duration age) {
    return Archive(destination_, name, age);
  }

  bool Exists(const std::string& name) { return Env::Default()->FileExists(destination_ / name); }

  TestEnv env_;
  TempFolder destination_;
  RunState state_;
};

}  // namespace orv
