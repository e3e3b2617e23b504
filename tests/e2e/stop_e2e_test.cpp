// Runs of the real console program stopped by a signal while they work, against the local
// Firebird server: the server's backup of a database large enough to take a few seconds,
// and the compression of a large document. Whatever the client library does with these
// signals, the run ends at once through its failed ending. A run that does not end in
// time is killed, so a run that ignores the signal fails the test instead of hanging it.
#include <gtest/gtest.h>
#include <signal.h>

#include <memory>
#include <string>
#include <vector>

#include "console/test_support.h"
#include "fbaccess/fb_test_server.h"
#include "platform/env.h"
#include "platform/test_env.h"
#include "settings/backup_settings.h"
#include "tests/e2e/e2e_support.h"

namespace orv {
namespace {

// Rows enough for the server's backup to last a few seconds.
constexpr int kFillerRows = 400000;
// A document that does not compress and takes seconds to compress.
constexpr size_t kDocumentBytes = size_t(128) << 20;
// How long a stopped run may take to end: its notice and its log, no countdown.
constexpr std::chrono::seconds kStopLimit{10};

class StopE2eTest : public ::testing::TestWithParam<std::pair<int, const char*>> {
 protected:
  static void SetUpTestSuite() {
    db_ = new DisposableDatabase("full");
    const CommandResult filled = RunIsql(
        db_->path(),
        "CREATE TABLE FILLER (ID INTEGER, PAD VARCHAR(1000)); COMMIT; SET TERM ^; "
        "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < " +
            std::to_string(kFillerRows) +
            ") DO BEGIN INSERT INTO FILLER VALUES (:I, LPAD('', 1000, 'x')); I = I + 1; END "
            "END^ SET TERM ;^ COMMIT;");
    ASSERT_EQ(filled.exit_code, 0) << filled.output;
    WriteDocumentBeside(db_->path(), "Scans/large.bin", RandomBytes(kDocumentBytes, 7));
  }
  static void TearDownTestSuite() {
    delete db_;
    db_ = nullptr;
  }

  static DisposableDatabase* db_;
  ProgramFolder program_;
  TempFolder current_;
  TempFolder destination_;
};

DisposableDatabase* StopE2eTest::db_ = nullptr;

TEST_P(StopE2eTest, ASignalEndsTheRunAtOnceThroughItsFailedEnding) {
  const auto [signal, mark] = GetParam();
  const std::string name = sigabbrev_np(signal);
  ASSERT_TRUE(Env::Default()->WriteFileAtomic(
      program_ / "ORV_ConsoleBackup.ini",
      ConsoleSettingsText(CompleteConsoleSettings(db_->path(), destination_.path()),
                          {{settings_key::kDocMan, "1"}})));

  const ConsoleRun run =
      RunConsoleProgram(program_.path(), current_.path(), RunEnvironment::kCLocale,
                        Interruption{mark, signal, kStopLimit, {}});

  ASSERT_TRUE(run.interrupted) << "the run never logged: " << mark;
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_LT(run.end - run.interrupt_time, kStopLimit);
  ASSERT_TRUE(run.log_found);
  std::vector<std::string> log;
  for (const std::string& line : run.log) log.push_back(Unstamped(line));
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(
      std::vector<std::string>(log.end() - 2, log.end()),
      (std::vector<std::string>{"Completion message sent to ADMIN via Buckslip.",
                                "### Abnormal Termination. Stopped by signal SIG" + name + "."}))
      << ::testing::PrintToString(log);
  EXPECT_NE(run.output.find("Buckslip Sent.\r\n### Read ORV_Backup.log.\r\n"), std::string::npos)
      << run.output;
  // Nothing half made is left: no copy in the destination, no working archive, no backup
  // file the server had not finished.
  EXPECT_EQ(EntryNames(destination_.path()), std::vector<std::string>{});
  EXPECT_EQ(EntryNames(current_.path()),
            (std::vector<std::string>{"ORV_Backup.log", "ORV_Backup.status", "stdout.txt"}));
  EXPECT_FALSE(Env::Default()->FileExists(BackupFileOf(program_.path())));
}

INSTANTIATE_TEST_SUITE_P(
    Signals, StopE2eTest,
    // The backup-time signals come once the server has made the backup file, so the test
    // can tell that a stopped run removes what the server had not finished.
    ::testing::Values(std::pair<int, const char*>{SIGTERM, "Compressing backup file(s)."},
                      std::pair<int, const char*>{SIGHUP, "gbak:writing domains "},
                      std::pair<int, const char*>{SIGINT,
                                                  "Compressing Document Manager documents."}),
    [](const auto& info) { return std::string(sigabbrev_np(info.param.first)); });

}  // namespace
}  // namespace orv
