#include "console/compress_stage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "console/log_file.h"
#include "console/stage_test_fixtures.h"
#include "console/test_support.h"
#include "platform/env.h"
#include "platform/path.h"
#include "zip/dos_time.h"
#include "zip_testing/outside_readers.h"
#include "zip_testing/tool_archive.h"
#include "zip_testing/zip_test_support.h"

namespace orv {
namespace {

class CompressStageTest : public CompressStageFixture {};

TEST_F(CompressStageTest, PacksTheBackupFilesOfTheBackupFolderIntoTheCurrentDirectory) {
  const std::string older = backups_.Write("Old/ORVBackup.fbk", Compressible("older", 5000));
  data_.Write("DOCMAN/letter.txt", "not asked for");

  ASSERT_TRUE(RunStage());

  EXPECT_FALSE(Env::Default()->FileExists(backups_ / ArchiveName));
  EXPECT_EQ(CheckWithReaders(cwd_ / ArchiveName,
                             {{"ORVBackup.fbk", backup_}, {"Old/ORVBackup.fbk", older}}),
            "");
  EXPECT_EQ(env_.console, "\r\nCompressing backup file(s).\r\n");
  EXPECT_EQ(UnstampedLines(state_.RunLog.Lines()),
            std::vector<std::string>{"Compressing backup file(s)."});
  EXPECT_FALSE(state_.FailureFlag);
}

TEST_F(CompressStageTest, WithDocumentsTheWholeTreeGoesIn) {
  const std::string hidden = data_.Write("DOCMAN/.index", "hidden");
  const std::string accented = data_.Write("DOCMAN/Café é.txt", "accented name");
  std::filesystem::create_directories(data_ / "DOCMAN/Empty");
  const std::string note = data_.Write("DOCMAN/Letters/note.txt", Compressible("note", 70000));
  const std::string offer = data_.Write("DOCMAN/Letters/2024/offer.txt", "offer");
  const std::string report = data_.Write("DOCMAN/report.txt", "");
  state_.Plan.include_documents = true;

  ASSERT_TRUE(RunStage());

  EXPECT_EQ(CheckWithReaders(cwd_ / ArchiveName,
                             {
                                 {"ORVBackup.fbk", backup_},
                                 {Stored("DOCMAN/.index"), hidden},
                                 {Stored("DOCMAN/Café é.txt"), accented},
                                 {Stored("DOCMAN/Empty/"), ""},
                                 {Stored("DOCMAN/Letters/"), ""},
                                 {Stored("DOCMAN/report.txt"), report},
                                 {Stored("DOCMAN/Letters/2024/"), ""},
                                 {Stored("DOCMAN/Letters/note.txt"), note},
                                 {Stored("DOCMAN/Letters/2024/offer.txt"), offer},
                             }),
            "");
  EXPECT_EQ(env_.console,
            "\r\nCompressing backup file(s).\r\n"
            "\r\nCompressing Documents. Please Wait!  Slow Process.\r\n");
  EXPECT_EQ(UnstampedLines(state_.RunLog.Lines()),
            (std::vector<std::string>{"Compressing backup file(s).",
                                      "Compressing Document Manager documents."}));
}

TEST_F(CompressStageTest, AMissingDocumentsFolderLeavesTheBackupAlone) {
  state_.Plan.include_documents = true;
  ASSERT_TRUE(RunStage());
  EXPECT_EQ(CheckWithReaders(cwd_ / ArchiveName, {{"ORVBackup.fbk", backup_}}), "");
}

TEST_F(CompressStageTest, ADocumentThatCannotBeReadIsLeftOutAndNamedInTheLog) {
  const std::string kept = data_.Write("DOCMAN/kept.txt", "kept");
  const std::string locked =
      data_.Write(JoinPath("DOCMAN", "locked.txt"), "held by another program");
  env_.file_faults.push_back({.prefix = "locked.txt", .opens = true});
  state_.Plan.include_documents = true;

  ASSERT_TRUE(RunStage());

  EXPECT_EQ(CheckWithReaders(cwd_ / ArchiveName,
                             {{"ORVBackup.fbk", backup_}, {Stored("DOCMAN/kept.txt"), kept}}),
            "");
  std::vector<std::string> log = UnstampedLines(state_.RunLog.Lines());
  ASSERT_EQ(log.size(), 3u);
  EXPECT_TRUE(log[2].starts_with("WARNING: Left out of the archive: " + locked + " (")) << log[2];
  EXPECT_TRUE(log[2].ends_with(").")) << log[2];
  EXPECT_EQ(state_.NoticeWarnings, std::vector<std::string>{log[2]});
}

// Today's backup file must be in the archive: a run that cannot read it, that finds it
// missing, or whose archive already holds an entry of its name fails.
TEST_F(CompressStageTest, AnArchiveWithoutTodaysBackupFailsTheRun) {
  enum Fault { kUnreadable, kMissing, kStaleArchive };
  for (Fault fault : {kUnreadable, kMissing, kStaleArchive}) {
    SCOPED_TRACE(fault);
    TestEnv env;
    env.locale = LocaleInfo::English();
    CurrentFolder cwd;
    RunState state;
    state.BackupFolder = backups_.path() + kPathSeparator;
    std::vector<std::string> expected = {"Compressing backup file(s)."};
    if (fault == kUnreadable) {
      env.file_faults.push_back({.prefix = BackupFileName, .opens = true});
      expected.push_back("WARNING: Left out of the archive: " + backup_ + " (");
    } else if (fault == kMissing) {
      std::filesystem::rename(backup_, backup_ + ".moved");
    } else {
      // An archive left by an earlier run that its deletion missed.
      cwd.folder().Write(BackupFileName, "old");
      ASSERT_TRUE(WriteToolArchive(cwd.folder().path(), ArchiveName, {BackupFileName}, false));
      ASSERT_TRUE(Env::Default()->RemoveFile(cwd / BackupFileName));
      expected.push_back("WARNING: Left out of the archive: " + backup_ +
                         " (an entry named ORVBackup.fbk is already in it).");
    }
    expected.push_back(kNoConnectionNoticeLine);
    expected.push_back("### Abnormal Termination. Error while compressing.");

    BackupCompression compression(state);
    EXPECT_FALSE(RunStageToEnd(state, [&] { return CompressBackup(compression); }));
    if (fault == kMissing) std::filesystem::rename(backup_ + ".moved", backup_);

    EXPECT_TRUE(state.FailureFlag);
    std::vector<std::string> lines = ReadCrLfLines(cwd / LogFileName);
    ASSERT_EQ(lines.size(), expected.size());
    lines.pop_back();
    std::vector<std::string> log = UnstampedLines(lines);
    log.push_back(expected.back());
    if (fault == kUnreadable) log[1] = log[1].substr(0, expected[1].size());
    EXPECT_EQ(log, expected);
    EXPECT_NE(env.console.find("### Read ORV_Backup.log.\r\n"), std::string::npos);
  }
}

// The backup stage polls the compression while the server writes the backup file in
// steps. The archive holds the file as the server left it - also when the server
// rewrote bytes already compressed, and with the file's final time - while a backup that
// fails, or a run that leaves the stages on an error, leaves no archive behind.
TEST_F(CompressStageTest, TheBackupFileIsCompressedWhileTheServerWritesIt) {
  enum Ending { kCompletes, kRewritesTheStart, kFails, kLeavesOnAnError };
  const auto finished_at = std::chrono::system_clock::now() - std::chrono::hours(24 * 365 * 3);
  for (Ending ending : {kCompletes, kRewritesTheStart, kFails, kLeavesOnAnError}) {
    SCOPED_TRACE(int(ending));
    TestEnv env;
    env.locale = LocaleInfo::English();
    CurrentFolder cwd;
    RunState state;
    state.BackupFolder = backups_.path() + kPathSeparator;
    std::filesystem::remove(backup_);
    StageResult result;
    {
      BackupCompression compression(state);
      compression.Poll();
      EXPECT_EQ(env.console, "") << "no backup file yet";
      int64_t written = 0;
      for (int i = 0; i < 5; ++i) {
        std::string step =
            Compressible("step " + std::to_string(i), 600000) + RandomBytes(150000, 20 + i);
        std::ofstream(backup_, std::ios::binary | std::ios::app) << step;
        written += int64_t(step.size());
        compression.Poll();
      }
      EXPECT_EQ(env.console, "\r\nCompressing backup file(s).\r\n");
      EXPECT_TRUE(Env::Default()->FileExists(cwd / ArchiveName));
      if (ending == kRewritesTheStart) {
        // The reader catches up within moments; a minute means it never will.
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (compression.BackupBytesRead() < written &&
               std::chrono::steady_clock::now() < give_up) {
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_GE(compression.BackupBytesRead(), written) << "the reader never caught up";
        std::fstream(backup_, std::ios::binary | std::ios::in | std::ios::out)
            << "rewritten behind the reader";
      }
      std::filesystem::last_write_time(backup_, std::chrono::file_clock::from_sys(finished_at));
      if (ending == kCompletes || ending == kRewritesTheStart) {
        result = CompressBackup(compression);
      } else if (ending == kFails) {
        compression.Discard();
      }
    }
    EXPECT_FALSE(result.has_value());
    EXPECT_EQ(UnstampedLines(state.RunLog.Lines()),
              std::vector<std::string>{"Compressing backup file(s)."});
    if (ending == kFails || ending == kLeavesOnAnError) {
      EXPECT_FALSE(Env::Default()->FileExists(cwd / ArchiveName));
      continue;
    }
    EXPECT_EQ(CheckWithReaders(cwd / ArchiveName, {{"ORVBackup.fbk", backup_}}), "");
    std::vector<WrittenEntry> entries = ReadEntries(cwd / ArchiveName);
    ASSERT_EQ(entries.size(), 1u);
    DosDateTime finished = DosDateTimeOfFileTime(std::chrono::system_clock::to_time_t(finished_at));
    EXPECT_EQ(entries[0].central.date, finished.date);
    EXPECT_EQ(entries[0].central.time, finished.time);
  }
}

TEST_F(CompressStageTest, AnArchiveThatCannotBeCreatedFailsTheRun) {
  // A folder of the archive's name stands where the file would be created.
  std::filesystem::create_directory(cwd_ / ArchiveName);

  EXPECT_FALSE(RunStage());

  std::vector<std::string> lines = ReadCrLfLines(cwd_ / LogFileName);
  ASSERT_EQ(lines.size(), 4u);
  std::vector<std::string> log = UnstampedLines({lines[0], lines[1], lines[2]});
  EXPECT_EQ(log[0], "Compressing backup file(s).");
  EXPECT_TRUE(log[1].starts_with("### Could not write ORV3BAK.ZIP: EFOpenError: ")) << log[1];
  EXPECT_EQ(log[2], kNoConnectionNoticeLine);
  EXPECT_EQ(lines[3], "### Abnormal Termination. Error while compressing.");
}

}  // namespace
}  // namespace orv
