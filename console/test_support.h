// Helpers shared by the console's tests: a run's working folders and settings file,
// running code that ends the process (FinishRun) inside a test, and reading the log.
// Both builds; the attacker's folders are in test_support_posix.h (Linux only).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "console/run_ending.h"
#include "console/run_state.h"
#include "platform/test_env.h"

namespace orv {

// The log line and the console lines of a notice that could not go out because the run
// stopped before it had a database connection.
inline constexpr char kNoConnectionNoticeLine[] =
    "### Completion message NOT sent: Exception: no database connection";
inline constexpr char kNoConnectionNoticeConsole[] =
    "Buckslip NOT Sent.\r\n### Exception: no database connection\r\n";

// Runs code that should end the process and returns the exit code it ended with; -1
// (and a test failure) when it returned instead.
int RunToExit(const std::function<void()>& code);

// Runs a stage of the run; when it hands back an ending, ends the run with it through
// FinishRun as the driver does (the exit code must be 0). False when the run ended.
bool RunStageToEnd(RunState& state, const std::function<StageResult()>& stage);

// Makes a fresh temporary folder the current directory while it lives.
class CurrentFolder {
 public:
  CurrentFolder();
  ~CurrentFolder();
  const TempFolder& folder() const { return folder_; }
  std::string operator/(const std::string& name) const { return folder_ / name; }

 private:
  TempFolder folder_;
  std::string previous_;
};

// Makes program a program folder the run trusts, in env, with the settings file and the
// program (named in env.executable_path) in it: on Linux a TempFolder made by root is
// one already; on Windows the folder is given to the administrators, and env answers it,
// the settings file and the program as theirs, which Wine does not keep
// (platform/test_administrators_only.h).
void TrustAsProgramFolder(const TempFolder& program, TestEnv& env);

// The naming part of a run's plan for "Backup Naming Mode" mode and "Backup Limit" limit
// as written in the file.
NamingPlan PlannedNaming(const std::string& mode, const std::string& limit);

// The backup file that a run from program_folder has the server write.
std::string BackupFileOf(const std::string& program_folder);

// The lines of a CR LF text file; the last line must end with CR LF too (a test
// failure otherwise).
std::vector<std::string> ReadCrLfLines(const std::string& path);

// The "key=value" lines of a status file; a line without "=" fails the test.
std::map<std::string, std::string> StatusValues(const std::string& path);

// The text of a log line after its stamp; a line without a stamp stays as it is.
std::string Unstamped(const std::string& line);
// The text of each line after its stamp; a line without a stamp fails the test.
std::vector<std::string> UnstampedLines(const std::vector<std::string>& lines);

bool Contains(const std::vector<std::string>& lines, const std::string& line);

// Keys of the settings file's "Console Backup" section; a key without a value is left out.
using ConsoleSettings = std::map<std::string, std::optional<std::string>>;

// The settings of a complete run against the local server: the database at data_path,
// archives into destination under numbered names with a limit of 3, no documents, a
// notice to ADMIN after every run.
ConsoleSettings CompleteConsoleSettings(const std::string& data_path,
                                        const std::string& destination);

// The text of a settings file (CR LF lines) holding settings with changes applied: a
// changed key takes the new value, and a change without a value removes the key.
std::string ConsoleSettingsText(ConsoleSettings settings, const ConsoleSettings& changes = {});

// The backup number a settings file holds; -99 when it holds none.
int32_t BackupNumberIn(const std::string& settings_path);

// The application's document folder beside a database file, or a path below it.
std::string DocumentsBeside(const std::string& database, const std::string& relative = "");
// Writes a file below the document folder beside a database (making its folders) and
// returns the file's path.
std::string WriteDocumentBeside(const std::string& database, const std::string& relative,
                                const std::string& contents);

}  // namespace orv
