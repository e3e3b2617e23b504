// Whole runs in this process against the local Firebird server, through the copy stage:
// the naming schemes with the counter in the settings file, pruning in the dated scheme,
// the documents in the archive, the archive read by independent readers and its backup
// restored, and the destination's space check on a real small volume.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>

#include "console/archive_restore_test_support.h"
#include "console/run_driver.h"
#include "console/test_support.h"
#include "fbaccess/fb_test_server.h"
#include "platform/env.h"
#include "platform/format_stamp.h"
#include "platform/test_env.h"
#include "platform/test_mount.h"
#include "settings/backup_settings.h"
#include "zip_testing/outside_readers.h"

namespace orv {
namespace {

using Days = std::chrono::duration<int64_t, std::ratio<86400>>;

struct Outcome {
  std::unique_ptr<RunState> state;
  std::vector<std::string> log;  // lines of the saved log, stamps removed
  std::string console;
};

class CompleteRunTest : public ::testing::Test {
 protected:
  CompleteRunTest() {
    env_.SetLocalTime(2024, 3, 5, 14, 5, 9, 42);
    env_.locale = LocaleInfo::English();
    env_.executable_path = program_ / "ORV_RoveRurare_Console";
  }

  void WriteSettings(const ConsoleSettings& changes = {}) {
    ConsoleSettings settings = CompleteConsoleSettings(db_.path(), destination_.path());
    settings[settings_key::kNotifyErrorsOnly] = "1";
    ASSERT_TRUE(
        Env::Default()->WriteFileAtomic(SettingsPath(), ConsoleSettingsText(settings, changes)));
  }

  std::string SettingsPath() const { return program_ / "ORV_ConsoleBackup.ini"; }
  int32_t BackupNumberInFile() const { return BackupNumberIn(SettingsPath()); }
  std::string Documents(const std::string& relative = "") const {
    return DocumentsBeside(db_.path(), relative);
  }
  std::string WriteDocument(const std::string& relative, const std::string& contents) const {
    return WriteDocumentBeside(db_.path(), relative, contents);
  }

  Outcome RunOnce() {
    Outcome outcome;
    outcome.state = std::make_unique<RunState>();
    env_.console.clear();
    EXPECT_EQ(RunToExit([&] { RunUnattendedBackup(*outcome.state); }), 0);
    for (const std::string& line : ReadCrLfLines(cwd_ / LogFileName)) {
      outcome.log.push_back(Unstamped(line));
    }
    outcome.console = env_.console;
    return outcome;
  }

  // A run that ends normally; its log shows why when it does not.
  Outcome RunOk() {
    Outcome outcome = RunOnce();
    EXPECT_FALSE(outcome.state->FailureFlag) << ::testing::PrintToString(outcome.log);
    EXPECT_FALSE(outcome.log.empty() || outcome.log.back() != "Normal Program Termination.")
        << ::testing::PrintToString(outcome.log);
    return outcome;
  }

  TestEnv env_;
  DisposableDatabase db_{"full"};
  ProgramFolder program_;
  TempFolder destination_;
  CurrentFolder cwd_;
};

TEST_F(CompleteRunTest, ANumberedRingOfThreeOverwritesTheOldestAndTheCounterFollows) {
  WriteSettings();
  int run = 0;
  for (int expected : {1, 2, 3, 1}) {
    SCOPED_TRACE("run " + std::to_string(++run));
    // The fourth run must replace what the first left; mark it to tell them apart.
    if (run == 4) destination_.Write("ORV3BAK1.ZIP", "the first run's archive");
    Outcome outcome = RunOk();
    const std::string name = "ORV3BAK" + std::to_string(expected) + ".ZIP";
    EXPECT_EQ(outcome.state->DestinationPath, destination_ / name);
    EXPECT_TRUE(Contains(outcome.log, "Incremented backup file name is: " + name + "."));
    EXPECT_TRUE(Contains(outcome.log,
                         "Success. -- Backup file located at: " + (destination_ / name) + "."));
    EXPECT_EQ(BackupNumberInFile(), expected);
    // Only the run whose name is taken says that it replaces the archive there.
    const std::string deleting = "\r\nTrying to delete " + (destination_ / name) +
                                 "\r\nCopying ORV3BAK.ZIP to " + (destination_ / name) + ".\r\n";
    EXPECT_EQ(outcome.console.find(deleting) != std::string::npos, run == 4) << outcome.console;
    EXPECT_EQ(outcome.console.find("Trying to delete") != std::string::npos, run == 4);
    std::string archive;
    ASSERT_TRUE(Env::Default()->ReadFile(destination_ / name, &archive));
    EXPECT_EQ(archive, [&] {
      std::string working;
      Env::Default()->ReadFile(cwd_ / ArchiveName, &working);
      return working;
    }()) << "the destination holds the working archive of this run";
  }
  EXPECT_EQ(EntryNames(destination_.path()),
            (std::vector<std::string>{"ORV3BAK1.ZIP", "ORV3BAK2.ZIP", "ORV3BAK3.ZIP"}));
}

TEST_F(CompleteRunTest, ALimitOfOneAlwaysWritesTheFirstNameAndZeroTheFixedOne) {
  struct Case {
    const char* limit;
    const char* name;
    int32_t counter;
  } cases[] = {{"1", "ORV3BAK1.ZIP", 1}, {"0", "ORV3BAK.ZIP", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("limit ") + c.limit);
    TempFolder destination;
    WriteSettings({{settings_key::kBackupLimit, c.limit},
                   {settings_key::kBackupNumber, "5"},
                   {settings_key::kBackupDrive, destination.path()}});
    for (int run = 0; run < 2; ++run) {
      Outcome outcome = RunOk();
      EXPECT_EQ(outcome.state->DestinationPath, destination / c.name);
      EXPECT_EQ(BackupNumberInFile(), c.counter);
      EXPECT_EQ(outcome.console.find("\r\nTrying to delete " + (destination / c.name) + "\r\n") !=
                    std::string::npos,
                run == 1)
          << outcome.console;
    }
    EXPECT_EQ(EntryNames(destination.path()), std::vector<std::string>{c.name});
    EXPECT_EQ(
        CheckWithReaders(destination / c.name, {{"ORVBackup.fbk", BackupFileOf(program_.path())}}),
        "");
  }
}

TEST_F(CompleteRunTest, TheDatedSchemeNamesByTheMinuteAndPrunesByAge) {
  WriteSettings({{settings_key::kNamingMode, "Dated"},
                 {settings_key::kBackupLimit, "7"},
                 {settings_key::kBackupNumber, "2"}});
  auto old_archive = [&](const std::string& name, std::chrono::system_clock::duration age) {
    std::string path = destination_.Write(name, "an earlier archive");
    std::filesystem::last_write_time(path,
                                     std::chrono::file_clock::from_sys(*env_.fixed_clock - age));
    return path;
  };
  old_archive("ORV3BAK_20240226_1505.ZIP", Days(7) + std::chrono::hours(23));
  old_archive("ORV3BAK_20240226_1405.ZIP", Days(8));
  old_archive("ORV3BAK1.ZIP", Days(30));
  old_archive("ORV3BAK.ZIP", Days(30));
  std::string read_only = old_archive("ORV3BAK_20240101_0100.ZIP", Days(64));
  ASSERT_EQ(::chmod(read_only.c_str(), 0444), 0);

  Outcome outcome = RunOk();

  const std::string path = destination_ / "ORV3BAK_20240305_1405.ZIP";
  EXPECT_EQ(outcome.state->DestinationPath, path);
  std::vector<std::string> expected = {
      "Starting copy process: ORV3BAK.ZIP to " + destination_.path() + ".",
      "Building dated zip file name.",
      "Dated backup file name is: ORV3BAK_20240305_1405.ZIP.",
      "Copying ORV3BAK.ZIP to " + path + ".",
      "Success. -- Backup file located at: " + path + ".",
      "Pruning dated backups older than 7 days.",
      "  WARNING: Could not delete ORV3BAK_20240101_0100.ZIP -- Permission denied",
      "  Deleted old backup: ORV3BAK_20240226_1405.ZIP (8 days old).",
      "Pruning complete. 1 file(s) removed.",
      "No completion message: errors only.",
      "Normal Program Termination.",
  };
  // The copy's verification lines between copying and success are checked in
  // proof_run_test.cpp.
  std::erase_if(outcome.log, [](const std::string& line) { return line.starts_with("Verif"); });
  ASSERT_GE(outcome.log.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(outcome.log.end() - expected.size(), outcome.log.end()),
            expected);
  EXPECT_EQ(EntryNames(destination_.path()),
            (std::vector<std::string>{"ORV3BAK.ZIP", "ORV3BAK1.ZIP", "ORV3BAK_20240101_0100.ZIP",
                                      "ORV3BAK_20240226_1505.ZIP", "ORV3BAK_20240305_1405.ZIP"}));
  EXPECT_EQ(BackupNumberInFile(), 2) << "the dated scheme does not advance the counter";
}

TEST_F(CompleteRunTest, WithDocumentsTheArchiveHoldsTheWholeTreeAndARestorableBackup) {
  WriteSettings({{settings_key::kDocMan, "1"}});
  const std::string hidden = WriteDocument(".desktop", "hidden");
  const std::string accented = WriteDocument("Résumé é.txt", "accented");
  std::filesystem::create_directories(Documents("Scans/Empty"));
  const std::string letter = WriteDocument("Letters/2024/offer.txt", "Dear Maria,\r\n");
  const std::string memo = WriteDocument("memo.txt", std::string(20000, 'm'));

  Outcome outcome = RunOk();

  auto stored = [&](const std::string& relative) { return Documents(relative).substr(1); };
  const std::string archive = destination_ / "ORV3BAK1.ZIP";
  EXPECT_EQ(CheckWithReaders(archive,
                             {
                                 {"ORVBackup.fbk", BackupFileOf(program_.path())},
                                 {stored(".desktop"), hidden},
                                 {stored("Letters/"), ""},
                                 {stored("memo.txt"), memo},
                                 {stored("Résumé é.txt"), accented},
                                 {stored("Scans/"), ""},
                                 {stored("Letters/2024/"), ""},
                                 {stored("Letters/2024/offer.txt"), letter},
                                 {stored("Scans/Empty/"), ""},
                             }),
            "");
  EXPECT_NE(outcome.console.find("\r\nCompressing Documents. Please Wait!  Slow Process.\r\n"),
            std::string::npos);
  EXPECT_TRUE(Contains(outcome.log, "Compressing Document Manager documents."));

  RestoredBackup restored = RestoreBackupFromArchive(archive);
  EXPECT_EQ(restored.problem, "");
  EXPECT_EQ(restored.producers,
            (std::vector<std::string>{"ADMIN", "JSMITH", "KDAVIS", "MBROWN", "RWALKER", "TLEE"}));
  EXPECT_EQ(restored.subjects, (std::vector<std::string>{"Welcome", "Quarterly report"}));
}

TEST_F(CompleteRunTest, WithoutDocumentsNoneAreArchivedAndNeitherLineIsWritten) {
  WriteSettings({{settings_key::kDocMan, "0"}});
  WriteDocument("Letters/offer.txt", "Dear Maria,\r\n");

  Outcome outcome = RunOk();

  EXPECT_EQ(CheckWithReaders(destination_ / "ORV3BAK1.ZIP",
                             {{"ORVBackup.fbk", BackupFileOf(program_.path())}}),
            "");
  EXPECT_EQ(outcome.console.find("Compressing Documents"), std::string::npos);
  EXPECT_FALSE(Contains(outcome.log, "Compressing Document Manager documents."));
}

// A destination on a real 1 MiB volume cannot take an archive of 2 MiB: the run stops
// before copying and leaves the counter as it was.
TEST_F(CompleteRunTest, ADestinationTooSmallForTheArchiveStopsTheRun) {
  std::string reason;
  std::unique_ptr<TestMount> mount = TestMount::Tmpfs(destination_.path(), 1 << 20, &reason);
  if (!mount) GTEST_SKIP() << "cannot mount a tmpfs: " << reason;
  WriteDocument("scan.tif", RandomBytes(2 << 20, 7));
  WriteSettings({{settings_key::kDocMan, "1"}, {settings_key::kBackupNumber, "2"}});
  int64_t free_bytes = 0;
  ASSERT_TRUE(Env::Default()->FreeBytes(destination_.path(), &free_bytes));

  Outcome outcome = RunOnce();

  FileInfo archive;
  ASSERT_TRUE(Env::Default()->GetFileInfo(cwd_ / ArchiveName, &archive));
  EXPECT_TRUE(outcome.state->FailureFlag);
  const std::string stars(55, '*');
  EXPECT_NE(outcome.console.find("\r\nBackup file Size = \t" + std::to_string(archive.size) +
                                 "\r\nDisk Free Space = \t" + std::to_string(free_bytes) +
                                 "\r\n\r\n" + stars +
                                 "\r\n*** Destination drive does not have enough free space. "
                                 "\r\n*** Backup size: " +
                                 FormatMegabytes(archive.size) + " MB\r\n*** Drive Space: " +
                                 FormatMegabytes(free_bytes) + " MB\r\n" + stars + "\r\n\r\n"),
            std::string::npos)
      << outcome.console;
  ASSERT_GE(outcome.log.size(), 3u);
  EXPECT_EQ(
      std::vector<std::string>(outcome.log.end() - 4, outcome.log.end()),
      (std::vector<std::string>{"Incremented backup file name is: ORV3BAK3.ZIP.",
                                "Insufficient destination drive space.",
                                "Completion message sent to ADMIN via Buckslip.",
                                "### Abnormal Termination. Insufficient target drive space."}));
  EXPECT_EQ(EntryNames(destination_.path()), std::vector<std::string>{});
  EXPECT_EQ(BackupNumberInFile(), 2);
}

TEST_F(CompleteRunTest, ANetworkDestinationSkipsTheSpaceCheck) {
  WriteSettings();
  env_.network = true;
  env_.free_bytes = 0;

  Outcome outcome = RunOk();

  EXPECT_TRUE(outcome.state->DestinationIsNetwork);
  EXPECT_NE(outcome.console.find("Disk Free Space = \t0\r\n"), std::string::npos);
  EXPECT_EQ(CheckWithReaders(destination_ / "ORV3BAK1.ZIP",
                             {{"ORVBackup.fbk", BackupFileOf(program_.path())}}),
            "");
}

}  // namespace
}  // namespace orv
