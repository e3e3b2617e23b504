// Complete runs of the real console program against the local Firebird server: copied
// into a fresh program folder laid out as the install lays it out, started from another folder as
// the scheduler starts it, each run lasting its 14-second countdown.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "console/archive_restore_test_support.h"
#include "console/test_support.h"
#include "fbaccess/fb_test_server.h"
#include "platform/env.h"
#include "platform/format_stamp.h"
#include "platform/test_env.h"
#include "platform/test_mount.h"
#include "settings/backup_settings.h"
#include "tests/e2e/e2e_support.h"
#include "zip_testing/outside_readers.h"

namespace orv {
namespace {

using Days = std::chrono::duration<int64_t, std::ratio<86400>>;

const std::string kClosing = "This window closes automatically." + std::string(30, '>');

struct RealRun {
  int exit_code = -1;
  std::string output;             // standard output
  std::vector<std::string> log;   // lines of ORV_Backup.log, stamps removed
  std::set<std::string> minutes;  // "yyyymmdd_hhnn" of every minute the run lasted
};

class CompleteRunE2eTest : public ::testing::Test {
 protected:
  // Writes the settings file into the program folder (another folder when given).
  void WriteSettings(const ConsoleSettings& changes = {}, const std::string& folder = "") {
    ConsoleSettings settings = {{settings_key::kHost, "127.0.0.1"},
                                {settings_key::kAlias, "ORVAPP"},
                                {settings_key::kPort, "3050"},
                                {settings_key::kClientLibrary, "libfbclient.so.2"},
                                {settings_key::kDataPath, db_.path()},
                                {settings_key::kBackupDrive, destination_.path()},
                                {settings_key::kNamingMode, "Numbered"},
                                {settings_key::kBackupLimit, "3"},
                                {settings_key::kDocMan, "0"},
                                {settings_key::kManager, "ADMIN"},
                                {settings_key::kNotifyErrorsOnly, "1"},
                                {settings_key::kBackupTime, "02:00"}};
    const std::string path = folder.empty() ? SettingsPath() : folder + "/ORV_ConsoleBackup.ini";
    ASSERT_TRUE(Env::Default()->WriteFileAtomic(path, ConsoleSettingsText(settings, changes)));
  }

  std::string SettingsPath() const { return program_ / "ORV_ConsoleBackup.ini"; }
  int32_t BackupNumberInFile() const { return BackupNumberIn(SettingsPath()); }
  std::string Documents(const std::string& relative = "") const {
    return DocumentsBeside(db_.path(), relative);
  }
  std::string WriteDocument(const std::string& relative, const std::string& contents) const {
    return WriteDocumentBeside(db_.path(), relative, contents);
  }

  // Runs the program from its folder in the C locale that a scheduled job gets.
  RealRun Run() {
    const ConsoleRun console = RunConsoleProgram(program_.path(), current_.path());
    Env* env = Env::Default();
    RealRun run;
    run.exit_code = console.exit_code;
    run.output = console.output;
    for (auto at = console.start; at < console.end + std::chrono::minutes(1);
         at += std::chrono::minutes(1)) {
      run.minutes.insert(
          FormatStamp("yyyymmdd_hhnn", env->ToLocalTime(std::min(at, console.end)), env->Locale()));
    }
    EXPECT_TRUE(console.log_found);
    EXPECT_TRUE(console.log_ends_with_crlf);
    for (const std::string& line : console.log) run.log.push_back(Unstamped(line));
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_TRUE(run.output.ends_with("\r\n\r\n\r\n" + kClosing)) << run.output;
    return run;
  }

  DisposableDatabase db_{"full"};
  ProgramFolder program_;
  TempFolder current_;
  TempFolder destination_;
};

TEST_F(CompleteRunE2eTest, ADatedRunWithDocumentsArchivesEverythingAndPrunes) {
  WriteSettings({{settings_key::kNamingMode, "Dated"},
                 {settings_key::kBackupLimit, "7"},
                 {settings_key::kDocMan, "1"}});
  const std::string hidden = WriteDocument(".desktop", "hidden");
  const std::string accented = WriteDocument("Résumé é.txt", "accented");
  std::filesystem::create_directories(Documents("Scans/Empty"));
  const std::string letter = WriteDocument("Letters/2024/offer.txt", "Dear Maria,\r\n");
  auto old_archive = [&](const std::string& name, std::chrono::system_clock::duration age) {
    std::string path = destination_.Write(name, "an earlier archive");
    std::filesystem::last_write_time(
        path, std::chrono::file_clock::from_sys(std::chrono::system_clock::now() - age));
  };
  // Ages as the run will see them, a few seconds later.
  old_archive("ORV3BAK_20000101_0000.ZIP", Days(7) + std::chrono::hours(23));
  old_archive("ORV3BAK_20000101_0001.ZIP", Days(8));

  RealRun run = Run();

  ASSERT_FALSE(run.log.empty());
  EXPECT_EQ(run.log.back(), "Normal Program Termination.") << ::testing::PrintToString(run.log);
  std::vector<std::string> names = EntryNames(destination_.path());
  ASSERT_EQ(names.size(), 2u) << ::testing::PrintToString(names);
  EXPECT_EQ(names[0], "ORV3BAK_20000101_0000.ZIP");
  const std::string name = names[1];
  const std::string minute = name.substr(8, 13);
  EXPECT_TRUE(name.starts_with("ORV3BAK_") && name.ends_with(".ZIP") && run.minutes.count(minute))
      << name << " is not named after a minute of the run";
  const std::string archive = destination_ / name;

  auto stored = [&](const std::string& relative) { return Documents(relative).substr(1); };
  EXPECT_EQ(CheckWithReaders(archive,
                             {
                                 {"ORVBackup.fbk", BackupFileOf(program_.path())},
                                 {stored(".desktop"), hidden},
                                 {stored("Letters/"), ""},
                                 {stored("Résumé é.txt"), accented},
                                 {stored("Scans/"), ""},
                                 {stored("Letters/2024/"), ""},
                                 {stored("Letters/2024/offer.txt"), letter},
                                 {stored("Scans/Empty/"), ""},
                             }),
            "");
  RestoredBackup restored = RestoreBackupFromArchive(archive);
  EXPECT_EQ(restored.problem, "");
  EXPECT_EQ(restored.producers,
            (std::vector<std::string>{"ADMIN", "JSMITH", "KDAVIS", "MBROWN", "RWALKER", "TLEE"}));
  EXPECT_EQ(restored.subjects, (std::vector<std::string>{"Welcome", "Quarterly report"}));

  for (const std::string& line : std::vector<std::string>{
           "Compressing backup file(s).",
           "Compressing Document Manager documents.",
           "Dated backup file name is: " + name + ".",
           "Success. -- Backup file located at: " + archive + ".",
           "Pruning dated backups older than 7 days.",
           "  Deleted old backup: ORV3BAK_20000101_0001.ZIP (8 days old).",
           "Pruning complete. 1 file(s) removed.",
       }) {
    EXPECT_TRUE(Contains(run.log, line)) << line;
  }
  EXPECT_NE(run.output.find("\r\nCompressing Documents. Please Wait!  Slow Process.\r\n"),
            std::string::npos);
  EXPECT_NE(run.output.find("\r\nSuccess. -- Backup file located at: " + archive + ".\r\n"),
            std::string::npos);
  // The working archive stays in the current directory, not beside the program.
  EXPECT_EQ(EntryNames(current_.path()),
            (std::vector<std::string>{"ORV3BAK.ZIP", "ORV_Backup.log", "ORV_Backup.status",
                                      "stdout.txt"}));
  EXPECT_EQ(FileContents(current_ / "ORV3BAK.ZIP"), FileContents(archive));
}

TEST_F(CompleteRunE2eTest, FourNumberedRunsWithALimitOfThreeGoRoundTheRing) {
  WriteSettings();
  int run_number = 0;
  for (int expected : {1, 2, 3, 1}) {
    SCOPED_TRACE("run " + std::to_string(++run_number));
    if (run_number == 4) destination_.Write("ORV3BAK1.ZIP", "the first run's archive");
    RealRun run = Run();
    const std::string path = destination_ / ("ORV3BAK" + std::to_string(expected) + ".ZIP");
    ASSERT_FALSE(run.log.empty());
    EXPECT_EQ(run.log.back(), "Normal Program Termination.") << ::testing::PrintToString(run.log);
    EXPECT_TRUE(Contains(run.log, "Success. -- Backup file located at: " + path + "."));
    EXPECT_EQ(BackupNumberInFile(), expected);
    EXPECT_EQ(CheckWithReaders(path, {{"ORVBackup.fbk", BackupFileOf(program_.path())}}), "");
  }
  EXPECT_EQ(EntryNames(destination_.path()),
            (std::vector<std::string>{"ORV3BAK1.ZIP", "ORV3BAK2.ZIP", "ORV3BAK3.ZIP"}));
}

// A read-only archive of the destination name can be neither deleted nor replaced: the
// run fails with the copy lines, the old archive stays as it was and nothing else is
// left in the destination.
TEST_F(CompleteRunE2eTest, ADestinationArchiveThatCannotBeReplacedFailsTheRun) {
  WriteSettings({{settings_key::kBackupLimit, "0"}, {settings_key::kBackupNumber, "4"}});
  const std::string path = destination_.Write("ORV3BAK.ZIP", "kept archive");
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);

  RealRun run = Run();

  // The copy was verified before the rename over the read-only archive failed.
  const std::string backup_size =
      std::to_string(FileContents(BackupFileOf(program_.path())).size());
  EXPECT_TRUE(Contains(run.log, "Verified: 1 file(s), " + backup_size + " bytes."));
  std::erase_if(run.log, [](const std::string& line) { return line.starts_with("Verif"); });
  ASSERT_GE(run.log.size(), 5u);
  EXPECT_EQ(std::vector<std::string>(run.log.end() - 5, run.log.end()),
            (std::vector<std::string>{"Copying ORV3BAK.ZIP to " + path + ".",
                                      "### Copy failed: Permission denied.",
                                      "### Could not copy ORV3BAK.ZIP to " + path + ". ",
                                      "Completion message sent to ADMIN via Buckslip.",
                                      "### Abnormal Termination. Copy to " + path + " failed."}));
  EXPECT_NE(run.output.find("Copying ORV3BAK.ZIP to " + path +
                            ".\r\n\r\n### Could not copy "
                            "ORV3BAK.ZIP to " +
                            path + ". \r\nBuckslip Sent.\r\n### Read ORV_Backup.log.\r\n"),
            std::string::npos)
      << run.output;
  EXPECT_EQ(FileContents(path), "kept archive");
  EXPECT_EQ(EntryNames(destination_.path()), std::vector<std::string>{"ORV3BAK.ZIP"});
  EXPECT_EQ(BackupNumberInFile(), 4) << "a failed run leaves the counter alone";
}

// The database and the program folder at paths with "=", blanks and non-ASCII letters, and
// the program started with no environment at all, as cron may start it.
TEST_F(CompleteRunE2eTest, PathsWithEqualsBlanksAndAccentsUnderAnEmptyEnvironment) {
  auto server_subfolder = [&](const std::string& name) {
    const std::string path = program_ / name;
    const CommandResult made =
        RunCommand("mkdir " + ShellQuote(path) + " && chown firebird:firebird " + ShellQuote(path));
    EXPECT_EQ(made.exit_code, 0) << made.output;
    return path;
  };
  const std::string database = server_subfolder("Büro Daten=1") + "/app é.fdb";
  const CommandResult copied =
      RunCommand("cp " + ShellQuote(db_.path()) + " " + ShellQuote(database) +
                 " && chown firebird:firebird " + ShellQuote(database));
  ASSERT_EQ(copied.exit_code, 0) << copied.output;
  const std::string program = program_ / "Sicherung é =2";
  ASSERT_TRUE(std::filesystem::create_directory(program));
  ASSERT_TRUE(Env::Default()->SetPermissions(program, 0755));
  WriteSettings({{settings_key::kDataPath, database}}, program);

  const ConsoleRun run = RunConsoleProgram(program, current_.path(), RunEnvironment::kEmpty);
  EXPECT_EQ(run.exit_code, 0);
  ASSERT_FALSE(run.log.empty());
  EXPECT_EQ(Unstamped(run.log.back()), "Normal Program Termination.")
      << ::testing::PrintToString(run.log);
  const std::string archive = destination_ / "ORV3BAK1.ZIP";
  EXPECT_EQ(CheckWithReaders(archive, {{"ORVBackup.fbk", BackupFileOf(program)}}), "");
  RestoredBackup restored = RestoreBackupFromArchive(archive);
  EXPECT_EQ(restored.problem, "");
  EXPECT_EQ(restored.producers,
            (std::vector<std::string>{"ADMIN", "JSMITH", "KDAVIS", "MBROWN", "RWALKER", "TLEE"}));
}

// Documents that once hung the run or went missing without a word: a named pipe (whose
// name carries a line break and a forged log line), and a tree deeper than the system's
// path limit. The pipe is left out by its escaped name and never opened, the deep file
// is archived, and a dated retention that is no number of days prunes nothing. The run
// must end on its own (RunConsoleProgram kills it, and fails, past its limit).
TEST_F(CompleteRunE2eTest, DocumentsThatCouldHangOrHideAreNamedOrArchivedAndTheRunEnds) {
  WriteSettings({{settings_key::kNamingMode, "Dated"},
                 {settings_key::kBackupLimit, "-1"},
                 {settings_key::kDocMan, "1"}});
  const std::string forged = "inbox\n[12:00:00.000 am]: Normal Program Termination.";
  WriteDocument("readme.txt", "plain");
  ASSERT_EQ(::mkfifo(Documents(forged).c_str(), 0600), 0);
  const std::string level(200, 'd');
  // Made one level at a time relative to the last, as no full path may be that long.
  const CommandResult made = RunCommand(
      "python3 -c 'import os, sys\nos.chdir(sys.argv[1])\nfor _ in range(22):\n"
      "    os.mkdir(\"" +
      level + "\"); os.chdir(\"" + level +
      "\")\n"
      "open(\"deep.txt\", \"w\").write(\"deep\")' " +
      ShellQuote(Documents()));
  ASSERT_EQ(made.exit_code, 0) << made.output;
  const std::string old_archive = destination_.Write("ORV3BAK_20000101_0000.ZIP", "earlier");
  std::filesystem::last_write_time(
      old_archive, std::chrono::file_clock::from_sys(std::chrono::system_clock::now() - Days(30)));

  RealRun run = Run();

  ASSERT_FALSE(run.log.empty());
  EXPECT_EQ(run.log.back(), "Normal Program Termination.") << ::testing::PrintToString(run.log);
  EXPECT_EQ(std::count(run.log.begin(), run.log.end(), "Normal Program Termination."), 1)
      << "a file name forged a log line";
  EXPECT_TRUE(Contains(run.log, "WARNING: Left out of the archive: " +
                                    Documents("inbox\\x0A[12:00:00.000 am]: Normal Program "
                                              "Termination.") +
                                    " (not a regular file (named pipe))."))
      << ::testing::PrintToString(run.log);
  EXPECT_TRUE(Contains(run.log,
                       "WARNING: \"Backup Limit\" of \"-1\" is not a whole number of "
                       "days from 1 to 9999: no dated backups pruned."));
  const std::vector<std::string> names = EntryNames(destination_.path());
  ASSERT_EQ(names.size(), 2u) << ::testing::PrintToString(names);
  EXPECT_EQ(names[0], "ORV3BAK_20000101_0000.ZIP");
  const std::string archive = destination_ / names[1];
  std::string deep = Documents().substr(1);
  for (int i = 0; i < 22; ++i) deep += "/" + level;
  deep += "/deep.txt";
  // Python's zipfile reads names of any length (unzip truncates past its own limit).
  const CommandResult listed = RunCommand(
      "python3 -c 'import sys, zipfile\nz = zipfile.ZipFile(sys.argv[1])\n"
      "assert z.testzip() is None\nprint(\"\\n\".join(z.namelist()))' " +
      ShellQuote(archive));
  ASSERT_EQ(listed.exit_code, 0) << listed.output;
  EXPECT_NE(listed.output.find(deep + "\n"), std::string::npos) << "the deep file is archived";
  EXPECT_NE(listed.output.find(Documents("readme.txt").substr(1) + "\n"), std::string::npos);
  EXPECT_EQ(listed.output.find("inbox"), std::string::npos) << "the pipe is no entry";
}

// A second run started while one is going on (a double start, or a run by hand during
// the nightly one) ends at once with its line and touches none of the first run's files;
// the first run goes on to its normal ending.
TEST_F(CompleteRunE2eTest, ASecondRunWhileOneIsGoingOnEndsAtOnceAndLeavesTheFirstAlone) {
  WriteSettings();
  TempFolder second_folder;
  CommandResult second;
  const ConsoleRun first = RunConsoleProgram(
      program_.path(), current_.path(), RunEnvironment::kCLocale,
      Interruption{"Running Firebird database backup.", 0, std::chrono::minutes(5), [&] {
                     second = RunCommand(
                         "cd " + ShellQuote(second_folder.path()) + " && LC_ALL=C timeout 60 " +
                         ShellQuote(program_ / "ORV_RoveRurare_Console") + " </dev/null");
                   }});

  ASSERT_TRUE(first.interrupted);
  EXPECT_EQ(second.exit_code, 0) << second.output;
  EXPECT_NE(second.output.find("### Another backup run is in progress."), std::string::npos)
      << second.output;
  EXPECT_EQ(EntryNames(second_folder.path()), std::vector<std::string>{})
      << "the second run writes no log of its own";
  ASSERT_TRUE(first.log_found);
  EXPECT_EQ(Unstamped(first.log.back()), "Normal Program Termination.")
      << ::testing::PrintToString(first.log);
  EXPECT_EQ(EntryNames(destination_.path()), std::vector<std::string>{"ORV3BAK1.ZIP"});
  EXPECT_EQ(BackupNumberInFile(), 1);
}

// The current folder fills up while the archive is written: the partial archive is
// removed so the log still fits, the log keeps the system's reason, nothing reaches the
// destination, and the console points to the log that was written.
TEST_F(CompleteRunE2eTest, AFullCurrentFolderRemovesThePartialArchiveAndStillWritesTheLog) {
  std::string reason;
  auto volume = TestMount::Tmpfs(current_.path(), 256 * 1024, &reason);
  if (!volume) GTEST_SKIP() << "cannot mount a small volume: " << reason;
  WriteSettings({{settings_key::kDocMan, "1"}});
  WriteDocument("scans/page.bin", RandomBytes(1024 * 1024, 5));

  const ConsoleRun run = RunConsoleProgram(program_.path(), current_.path());

  EXPECT_EQ(run.exit_code, 0);
  ASSERT_TRUE(run.log_found);
  std::vector<std::string> log;
  for (const std::string& line : run.log) log.push_back(Unstamped(line));
  EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& line) {
    return line.starts_with("### Could not write ORV3BAK.ZIP: ") &&
           line.ends_with("No space left on device");
  })) << ::testing::PrintToString(log);
  EXPECT_EQ(log.back(), "### Abnormal Termination. Error while compressing.");
  EXPECT_NE(run.output.find("### Read ORV_Backup.log."), std::string::npos) << run.output;
  const std::vector<std::string> left = EntryNames(current_.path());
  EXPECT_EQ(std::count(left.begin(), left.end(), "ORV3BAK.ZIP"), 0)
      << ::testing::PrintToString(left);
  EXPECT_EQ(EntryNames(destination_.path()), std::vector<std::string>{});
}

}  // namespace
}  // namespace orv
