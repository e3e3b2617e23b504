#include "console/copy_stage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>

#include "console/stage_test_fixtures.h"
#include "console/test_support.h"
#include "platform/env.h"
#include "platform/format_stamp.h"
#include "platform/path.h"
#include "zip/zipper.h"
#include "zip_testing/outside_readers.h"
#include "zip_testing/tool_archive.h"

namespace orv {
namespace {

using Days = std::chrono::duration<int64_t, std::ratio<86400>>;

// Writes into destination an earlier archive of one document, made by the zip tool (or
// laid out as it does it) in made, where the document stays for the readers to compare.
std::string WriteEarlierArchive(const TempFolder& made, const std::string& destination) {
  made.Write("doc.txt", "earlier backup");
  EXPECT_TRUE(WriteToolArchive(made.path(), "ORV3BAK1.ZIP", {"doc.txt"}, false));
  const std::string path = JoinPath(destination, "ORV3BAK1.ZIP");
  EXPECT_TRUE(Env::Default()->RenameFile(made / "ORV3BAK1.ZIP", path));
  return path;
}

class CopyStageTest : public CopyStageFixture {};

TEST_F(CopyStageTest, NamesTheCopyByTheNamingMode) {
  struct Case {
    const char* mode;
    int limit;
    int number;
    const char* name;
    int number_after;
    std::vector<std::string> naming_lines;
  } cases[] = {
      {"Numbered",
       3,
       0,
       "ORV3BAK1.ZIP",
       1,
       {"Incrementing zip file name.", "Incremented backup file name is: ORV3BAK1.ZIP."}},
      {"Numbered",
       3,
       2,
       "ORV3BAK3.ZIP",
       3,
       {"Incrementing zip file name.", "Incremented backup file name is: ORV3BAK3.ZIP."}},
      {"Numbered",
       1,
       0,
       "ORV3BAK1.ZIP",
       1,
       {"Incrementing zip file name.", "Incremented backup file name is: ORV3BAK1.ZIP."}},
      {"dated",
       2,
       1,
       "ORV3BAK2.ZIP",
       2,
       {"Incrementing zip file name.", "Incremented backup file name is: ORV3BAK2.ZIP."}},
      {"Numbered", 0, 0, "ORV3BAK.ZIP", 0, {}},
      {"Numbered", -4, 0, "ORV3BAK.ZIP", 0, {}},
      {"Dated",
       0,
       0,
       "ORV3BAK_20240305_1405.ZIP",
       0,
       {"Building dated zip file name.", "Dated backup file name is: ORV3BAK_20240305_1405.ZIP."}},
      {"Dated",
       7,
       2,
       "ORV3BAK_20240305_1405.ZIP",
       2,
       {"Building dated zip file name.", "Dated backup file name is: ORV3BAK_20240305_1405.ZIP."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + " " + std::to_string(c.limit));
    TempFolder destination;
    env_.console.clear();
    env_.SetLocalTime(2024, 3, 5, 14, 5, 9, 42);
    state_ = RunState();
    state_.Plan.destination = destination.path();
    state_.Plan.naming = PlannedNaming(c.mode, std::to_string(c.limit));
    state_.BackupNumber = c.number;
    env_.free_bytes = 987654321;

    ASSERT_TRUE(RunStage());

    const std::string path = JoinPath(destination.path(), c.name);
    EXPECT_EQ(state_.DestinationFileName, c.name);
    EXPECT_EQ(state_.DestinationPath, path);
    EXPECT_EQ(state_.BackupNumber, c.number_after);
    EXPECT_FALSE(state_.FailureFlag);
    EXPECT_EQ(EntryNames(destination.path()), std::vector<std::string>{c.name});
    EXPECT_EQ(FileContents(path), archive_);
    EXPECT_EQ(FileContents(cwd_ / ArchiveName), archive_) << "the working archive stays";

    std::vector<std::string> log = {"Starting copy process: ORV3BAK.ZIP to " + destination.path() +
                                    "."};
    log.insert(log.end(), c.naming_lines.begin(), c.naming_lines.end());
    log.push_back("Copying ORV3BAK.ZIP to " + path + ".");
    log.push_back("Verifying <copy in " + destination.path() + ">.");
    log.push_back("Verified: 1 file(s), 3014 bytes.");
    log.push_back("Success. -- Backup file located at: " + path + ".");
    if (std::string(c.mode) == "Dated" && c.limit == 0) {
      log.push_back(
          "WARNING: \"Backup Limit\" of \"0\" is not a whole number of days from 1 to 9999: no "
          "dated backups pruned.");
    } else if (std::string(c.mode) == "Dated") {
      log.push_back("Pruning dated backups older than " + std::to_string(c.limit) + " days.");
      log.push_back("Pruning complete. 0 file(s) removed.");
    }
    EXPECT_EQ(WithCopyNamed(UnstampedLines(state_.RunLog.Lines()), destination.path()), log);
    EXPECT_TRUE(state_.ArchiveVerified);
    EXPECT_EQ(state_.ArchiveBytes, static_cast<int64_t>(archive_.size()));

    EXPECT_EQ(env_.console, std::string(" \r\nBackup file naming mode is: ") + c.mode +
                                "\r\n\r\nBackup file Size = \t" + std::to_string(archive_.size()) +
                                "\r\nDisk Free Space = \t987654321\r\n\r\nCopying ORV3BAK.ZIP to " +
                                path + ".\r\n\r\nSuccess. -- Backup file located at: " + path +
                                ".\r\n");
  }
}

TEST_F(CopyStageTest, TrailingSeparatorsGiveOneBeforeTheName) {
  state_.Plan.destination = destination_.path() + std::string(3, kPathSeparator);
  ASSERT_TRUE(RunStage());
  EXPECT_EQ(state_.DestinationPath, destination_.path() + kPathSeparator + "ORV3BAK1.ZIP");
  EXPECT_EQ(FileContents(destination_ / "ORV3BAK1.ZIP"), archive_);
}

// The console says that the earlier archive goes, between the size lines and the copy.
TEST_F(CopyStageTest, ReplacesTheArchiveOfTheSameNameAndRemovesTheTempArchive) {
  const std::string path = destination_.Write("ORV3BAK1.ZIP", "last cycle's archive");
  cwd_.folder().Write(TempArchiveName, "left over");
  env_.free_bytes = 987654321;
  ASSERT_TRUE(RunStage());
  EXPECT_EQ(FileContents(path), archive_);
  EXPECT_EQ(EntryNames(destination_.path()), std::vector<std::string>{"ORV3BAK1.ZIP"});
  EXPECT_FALSE(Env::Default()->FileExists(cwd_ / TempArchiveName));
  EXPECT_EQ(env_.console, " \r\nBackup file naming mode is: Numbered\r\n\r\nBackup file Size = \t" +
                              std::to_string(archive_.size()) +
                              "\r\nDisk Free Space = \t987654321\r\n\r\nTrying to delete " + path +
                              "\r\nCopying ORV3BAK.ZIP to " + path +
                              ".\r\n\r\nSuccess. -- Backup file located at: " + path + ".\r\n");
}

TEST_F(CopyStageTest, DatedModePrunesAndOtherModesDoNot) {
  for (const char* mode : {"Dated", "Numbered"}) {
    SCOPED_TRACE(mode);
    TempFolder destination;
    std::string old = destination.Write("ORV3BAK_20240101_0100.ZIP", "old");
    std::filesystem::last_write_time(
        old, std::chrono::file_clock::from_sys(*env_.fixed_clock - Days(30)));
    state_ = RunState();
    state_.Plan.destination = destination.path();
    state_.Plan.naming = PlannedNaming(mode, std::to_string(7));
    ASSERT_TRUE(RunStage());
    EXPECT_EQ(Env::Default()->FileExists(old), std::string(mode) != "Dated");
  }
}

// The space check: free bytes must exceed the archive's size, except on a network
// file system, where the figure is not looked at.
TEST_F(CopyStageTest, TooLittleFreeSpaceEndsTheRunUnlessTheDestinationIsOnTheNetwork) {
  archive_ = MakeArchive(RandomBytes(1572700, 5), true);  // 1.5 MB
  const int64_t size = static_cast<int64_t>(archive_.size());
  struct Case {
    int64_t free_bytes;
    bool network;
    bool copied;
  } cases[] = {
      {size, false, false}, {size + 1, false, true}, {0, false, false},
      {size, true, true},   {0, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.free_bytes) + (c.network ? " network" : " local"));
    TempFolder destination;
    env_.console.clear();
    env_.free_bytes = c.free_bytes;
    env_.network = c.network;
    state_ = RunState();
    state_.Plan.destination = destination.path();
    state_.Plan.naming = PlannedNaming("Numbered", "0");

    EXPECT_EQ(RunStage(), c.copied);

    EXPECT_EQ(state_.DestinationIsNetwork, c.network);
    EXPECT_EQ(Env::Default()->FileExists(destination / "ORV3BAK.ZIP"), c.copied);
    if (c.copied) continue;
    EXPECT_TRUE(state_.FailureFlag);
    EXPECT_EQ(EntryNames(destination.path()), std::vector<std::string>{});
    const std::string stars(55, '*');
    const std::string free_mb = c.free_bytes ? "     1.5" : "     0.0";
    EXPECT_EQ(env_.console,
              " \r\nBackup file naming mode is: Numbered\r\n\r\n"
              "Backup file Size = \t" +
                  std::to_string(size) + "\r\nDisk Free Space = \t" + std::to_string(c.free_bytes) +
                  "\r\n\r\n" + stars +
                  "\r\n*** Destination drive does not have enough free space. \r\n"
                  "*** Backup size:      1.5 MB\r\n*** Drive Space: " +
                  free_mb + " MB\r\n" + stars + "\r\n\r\n" + kNoConnectionNoticeConsole +
                  "### Read ORV_Backup.log.\r\n" + kClosing);
    EXPECT_EQ(SavedLog(), (std::vector<std::string>{
                              "Starting copy process: ORV3BAK.ZIP to " + destination.path() + ".",
                              "Insufficient destination drive space.",
                              "### Abnormal Termination. Insufficient target drive space."}));
  }
}

// A copy that breaks off part-way leaves the earlier archive of the same name as it was
// and no partial file.
TEST_F(CopyStageTest, AFailedCopyKeepsTheEarlierArchiveAndLeavesNoPartialFile) {
  TempFolder made;
  const std::string earlier = FileContents(WriteEarlierArchive(made, destination_.path()));
  env_.copy_fails_after = 1000;

  EXPECT_FALSE(RunStage());

  const std::string path = destination_ / "ORV3BAK1.ZIP";
  EXPECT_TRUE(state_.FailureFlag);
  EXPECT_EQ(EntryNames(destination_.path()), std::vector<std::string>{"ORV3BAK1.ZIP"});
  EXPECT_EQ(FileContents(path), earlier);
  EXPECT_EQ(CheckWithReaders(path, {{"doc.txt", made / "doc.txt"}}), "");
  EXPECT_TRUE(env_.console.ends_with("Copying ORV3BAK.ZIP to " + path + ".\r\n\r\n" +
                                     "### Could not copy ORV3BAK.ZIP to " + path + ". \r\n" +
                                     std::string(kNoConnectionNoticeConsole) +
                                     "### Read ORV_Backup.log.\r\n" + kClosing))
      << env_.console;
  EXPECT_EQ(SavedLog(),
            (std::vector<std::string>{
                "Starting copy process: ORV3BAK.ZIP to " + destination_.path() + ".",
                "Incrementing zip file name.", "Incremented backup file name is: ORV3BAK1.ZIP.",
                "Copying ORV3BAK.ZIP to " + path + ".", "### Copy failed: No space left on device.",
                "### Could not copy ORV3BAK.ZIP to " + path + ". ",
                "### Abnormal Termination. Copy to " + path + " failed."}));
}

// A destination file whose replacement is refused fails the copy and stays as it was.
// (A read-only file, which the system refuses to replace, is in copy_stage_posix_test.cpp.)
TEST_F(CopyStageTest, ADestinationFileThatCannotBeReplacedFailsTheCopy) {
  {
    SCOPED_TRACE("replacement refused");
    TempFolder destination;
    const std::string path = destination.Write("ORV3BAK.ZIP", "kept");
    env_.failing_renames.insert(path);
    ExpectTheCopyFailsAndTheFileStays(destination, path);
  }
}

// An encrypted working archive is read back with the run's password: a byte spoilt in
// the backup's encrypted data fails its authentication code, and another password fails
// the check value; the good copy with the right password passes.
TEST_F(CopyStageTest, AnEncryptedCopyIsVerifiedWithThePassword) {
  const std::string password = "copy stage secret";
  cwd_.folder().Write(BackupFileName, std::string(300000, 'n') + "today's backup");
  Env::Default()->RemoveFile(cwd_ / ArchiveName);
  {
    TZipper zipper;
    zipper.SetFileName(cwd_ / ArchiveName);
    zipper.SetBaseDirectory(cwd_.folder().path());
    zipper.SetPassword(password);
    zipper.AddMatchingFiles(BackupFileName, kAllAttributes);
    zipper.WriteArchive();
  }
  const std::string archive = FileContents(cwd_ / ArchiveName);
  const int64_t data_at =
      30 + int64_t(std::string(BackupFileName).size()) + 11;  // name, AES subfield
  struct Case {
    const char* name;
    std::optional<int64_t> spoilt_at;
    std::string password;
    std::string failure;  // empty: the copy passes
  } cases[] = {
      {"the right password", std::nullopt, password, ""},
      {"spoilt data", data_at + 40, password,
       "### Verification failed: ORVBackup.fbk: authentication code does not match"},
      {"another password", std::nullopt, password + "!",
       "### Verification failed: ORVBackup.fbk: the password does not match"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder destination;
    env_.copy_corrupts_at = c.spoilt_at;
    env_.console.clear();
    state_ = RunState();
    state_.Plan.destination = destination.path();
    state_.Plan.naming = PlannedNaming("Numbered", std::to_string(3));
    state_.ArchivePassword = c.password;
    const bool went_on = RunStage();
    EXPECT_EQ(went_on, c.failure.empty());
    EXPECT_EQ(state_.ArchiveVerified, c.failure.empty());
    if (c.failure.empty()) {
      EXPECT_EQ(FileContents(destination / "ORV3BAK1.ZIP"), archive);
      continue;
    }
    EXPECT_EQ(EntryNames(destination.path()), std::vector<std::string>{});
    const std::vector<std::string> log = SavedLog();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[log.size() - 2], c.failure);
    EXPECT_EQ(log.back(), "### Abnormal Termination. Backup archive failed verification.");
  }
}

// A copy spoilt after it was written is caught when it is read back: it is removed, the
// earlier archive of the same name stays as it was, and the run fails. The same holds
// for a working archive whose backup entry is not the size of the backup file.
TEST_F(CopyStageTest, ACopyThatDoesNotPassVerificationNeverReplacesTheEarlierArchive) {
  // The backup's deflated data follows the local header, its name and its extra field.
  auto little16 = [&](size_t at) {
    return static_cast<unsigned char>(archive_[at]) | static_cast<unsigned char>(archive_[at + 1])
                                                          << 8;
  };
  const int64_t data_at = 30 + little16(26) + little16(28);
  // The central directory's first header, found through the end record; its CRC-32 at 16.
  const size_t end = archive_.size() - 22;
  const int64_t central_at = little16(end + 16) | little16(end + 18) << 16;
  struct Case {
    const char* name;
    std::optional<int64_t> spoilt_at;
    std::string backup_now;  // the backup file when the copy is verified; empty: as archived
    std::string failure;
  } cases[] = {
      {"spoilt data", data_at + 10, "", "### Verification failed: ORVBackup.fbk: "},
      {"spoilt directory", central_at + 16, "",
       "### Verification failed: ORVBackup.fbk: CRC-32 does not match"},
      {"another backup file", std::nullopt, "a shorter backup",
       "### Verification failed: ORVBackup.fbk holds 3014 bytes, the backup file 16"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder destination;
    TempFolder made;
    const std::string path = WriteEarlierArchive(made, destination.path());
    const std::string earlier = FileContents(path);
    MakeArchive(std::string(3000, 'n') + "today's backup", false);
    if (!c.backup_now.empty()) cwd_.folder().Write(BackupFileName, c.backup_now);
    env_.copy_corrupts_at = c.spoilt_at;
    env_.console.clear();
    state_ = RunState();
    state_.Plan.destination = destination.path();
    state_.Plan.naming = PlannedNaming("Numbered", std::to_string(3));

    EXPECT_FALSE(RunStage());

    EXPECT_TRUE(state_.FailureFlag);
    EXPECT_FALSE(state_.ArchiveVerified);
    EXPECT_EQ(EntryNames(destination.path()), std::vector<std::string>{"ORV3BAK1.ZIP"});
    EXPECT_EQ(FileContents(path), earlier);
    EXPECT_EQ(CheckWithReaders(path, {{"doc.txt", made / "doc.txt"}}), "");
    std::vector<std::string> log = WithCopyNamed(SavedLog(), destination.path());
    ASSERT_EQ(log.size(), 7u) << ::testing::PrintToString(log);
    EXPECT_EQ(log[4], "Verifying <copy in " + destination.path() + ">.");
    EXPECT_TRUE(log[5].starts_with(c.failure)) << log[5];
    EXPECT_EQ(log[6], "### Abnormal Termination. Backup archive failed verification.");
  }
}

TEST_F(CopyStageTest, AMissingWorkingArchivePassesTheSpaceCheckAndFailsTheCopy) {
  ASSERT_TRUE(Env::Default()->RemoveFile(cwd_ / ArchiveName));
  EXPECT_FALSE(RunStage());
  EXPECT_NE(env_.console.find("Backup file Size = \t0\r\n"), std::string::npos);
  EXPECT_EQ(SavedLog().back(),
            "### Abnormal Termination. Copy to " + (destination_ / "ORV3BAK1.ZIP") + " failed.");
  EXPECT_EQ(EntryNames(destination_.path()), std::vector<std::string>{});
}

}  // namespace
}  // namespace orv
