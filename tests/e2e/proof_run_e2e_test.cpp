// Runs of the real console program against the local Firebird server that show what it
// leaves for monitoring: the status file beside its log and its line in the system log.
// The machine needs no log daemon: each run gets a mount namespace of its own in which
// /dev/log is the socket of a small listener that keeps what arrives.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "console/test_support.h"
#include "fbaccess/fb_test_server.h"
#include "platform/env.h"
#include "platform/test_env.h"
#include "settings/backup_settings.h"

namespace orv {
namespace {

// Copies the built program into program_folder and runs it from current_folder in the C
// locale, inside a mount namespace whose /dev holds the usual devices and a /dev/log
// socket; what the program sent there goes into *system_log, one datagram a line.
int RunWithSystemLog(const std::string& program_folder, const std::string& current_folder,
                     std::vector<std::string>* system_log) {
  namespace fs = std::filesystem;
  const std::string binary = program_folder + "/ORV_RoveRurare_Console";
  fs::copy_file(ORV_CONSOLE_BINARY, binary, fs::copy_options::overwrite_existing);
  TempFolder work;
  const std::string received = work / "received";
  const std::string script =
      "set -e\n"
      "mkdir \"$1/dev\"\n"
      "mount --rbind /dev \"$1/dev\"\n"
      "mount -t tmpfs -o mode=0755 tmpfs /dev\n"
      "for n in null zero full random urandom tty; do\n"
      "  touch /dev/$n; mount --bind \"$1/dev/$n\" /dev/$n\n"
      "done\n"
      "python3 -c '\n"
      "import socket, sys\n"
      "s = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)\n"
      "s.bind(\"/dev/log\")\n"
      "open(sys.argv[1] + \".ready\", \"w\").close()\n"
      "with open(sys.argv[1], \"ab\") as out:\n"
      "    while True:\n"
      "        out.write(s.recv(65536).rstrip(b\"\\0\\n\") + b\"\\n\"); out.flush()\n"
      "' \"$2\" &\n"
      "listener=$!\n"
      "while [ ! -e \"$2.ready\" ]; do sleep 0.1; done\n"
      "set +e\n"
      "(cd \"$3\" && LC_ALL=C LANG= exec \"$4\" >stdout.txt </dev/null)\n"
      "code=$?\n"
      "sleep 0.5\n"
      "kill $listener\n"
      "exit $code\n";
  int code = -1;
  std::string reason;
  EXPECT_TRUE(
      Env::Default()->RunProcess({"unshare", "--mount", "--propagation", "private", "sh", "-c",
                                  script, "sh", work.path(), received, current_folder, binary},
                                 &code, &reason))
      << reason;
  std::string text;
  Env::Default()->ReadFile(received, &text);
  system_log->clear();
  for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
       start = end + 1) {
    system_log->push_back(text.substr(start, end - start));
  }
  return code;
}

class ProofRunE2eTest : public ::testing::Test {
 protected:
  void WriteSettings(const ConsoleSettings& changes) {
    ConsoleSettings settings = CompleteConsoleSettings(db_.path(), destination_.path());
    settings[settings_key::kNotifyErrorsOnly] = "1";
    settings[settings_key::kBackupLimit] = "1";
    ASSERT_TRUE(Env::Default()->WriteFileAtomic(program_ / "ORV_ConsoleBackup.ini",
                                                ConsoleSettingsText(settings, changes)));
  }

  std::vector<std::string> Log() {
    std::vector<std::string> lines;
    for (const std::string& line : ReadCrLfLines(current_ / "ORV_Backup.log")) {
      lines.push_back(Unstamped(line));
    }
    return lines;
  }

  DisposableDatabase db_{"full"};
  ProgramFolder program_;
  TempFolder current_;
  TempFolder destination_;
};

// The scheduled program, run with the test restore: its copy is verified, the backup
// restores, nothing of the restore is left, and monitoring sees the success twice: in the
// status file and as an information line of the system log.
TEST_F(ProofRunE2eTest, AGoodRunReportsItsVerifiedAndRestoredArchive) {
  WriteSettings({{settings_key::kTestRestore, "1"}});
  std::vector<std::string> system_log;
  ASSERT_EQ(RunWithSystemLog(program_.path(), current_.path(), &system_log), 0);

  std::vector<std::string> log = Log();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), "Normal Program Termination.") << ::testing::PrintToString(log);
  const std::string archive = destination_ / "ORV3BAK1.ZIP";
  const std::string backup_size =
      std::to_string(FileContents(BackupFileOf(program_.path())).size());
  const std::string archive_size = std::to_string(FileContents(archive).size());
  for (const std::string& line : {std::string("Test restore of ORVBackup.fbk started."),
                                  "Verified: 1 file(s), " + backup_size + " bytes.",
                                  "Success. -- Backup file located at: " + archive + "."}) {
    EXPECT_TRUE(Contains(log, line)) << line << "\n" << ::testing::PrintToString(log);
  }
  EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& line) {
    return std::regex_match(line, std::regex(R"(Test restore succeeded: [1-9]\d* tables\.)"));
  }));
  EXPECT_EQ(EntryNames(program_.path() + "/backup"), std::vector<std::string>{"ORVBackup.fbk"})
      << "no temporary database left";

  std::map<std::string, std::string> status = StatusValues(current_ / "ORV_Backup.status");
  EXPECT_EQ(status["result"], "success");
  EXPECT_EQ(status["archive"], archive);
  EXPECT_EQ(status["archive_bytes"], archive_size);
  EXPECT_EQ(status["verified"], "yes");
  EXPECT_EQ(status["test_restore"], "yes");
  EXPECT_TRUE(std::regex_match(status["finished"],
                               std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d)")))
      << status["finished"];

  // "<14>": the user facility (1) at the information level (6).
  ASSERT_EQ(system_log.size(), 1u) << ::testing::PrintToString(system_log);
  RecordProperty("system_log", system_log[0]);
  EXPECT_TRUE(std::regex_match(
      system_log[0],
      std::regex("<14>.* ORV_RoveRurare_Console\\[\\d+\\]: Backup succeeded: " + archive + ", " +
                 archive_size + " bytes, verified: yes, test restore: yes\\.")))
      << system_log[0];
}

// A run that cannot reach the server: the status file says failure with the final
// message, and the system log gets it as an error line.
TEST_F(ProofRunE2eTest, AWrongPortIsReportedAsAFailure) {
  WriteSettings({{settings_key::kPort, "3059"}});
  std::vector<std::string> system_log;
  ASSERT_EQ(RunWithSystemLog(program_.path(), current_.path(), &system_log), 0);

  std::map<std::string, std::string> status = StatusValues(current_ / "ORV_Backup.status");
  EXPECT_EQ(status["result"], "failure");
  // The connection's failure line (its control characters escaped), then the final message.
  const std::regex reported(
      "### Could not connect to database: EFBError: \\\\x0D.*Failed to establish a connection.* "
      "### Abnormal Termination\\. Database connection failed\\.");
  EXPECT_TRUE(std::regex_match(status["message"], reported)) << status["message"];
  EXPECT_EQ(status["verified"], "no");
  // "<11>": the user facility (1) at the error level (3).
  ASSERT_EQ(system_log.size(), 1u) << ::testing::PrintToString(system_log);
  RecordProperty("system_log", system_log[0]);
  EXPECT_TRUE(
      std::regex_search(system_log[0], std::regex("^<11>.* ORV_RoveRurare_Console\\[\\d+\\]: ")))
      << system_log[0];
  EXPECT_TRUE(system_log[0].ends_with("]: Backup failed: " + status["message"])) << system_log[0];
}

}  // namespace
}  // namespace orv
