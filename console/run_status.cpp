#include "console/run_status.h"

#include <cstdio>
#include <cstdlib>

#include "platform/calendar.h"
#include "platform/env.h"
#include "platform/text.h"

namespace orv {
namespace {

const char* YesNo(bool value) {
  return value ? "yes" : "no";
}

const char* TestRestoreWord(TestRestoreOutcome outcome) {
  switch (outcome) {
    case TestRestoreOutcome::kSucceeded:
      return "yes";
    case TestRestoreOutcome::kSkipped:
      return "skipped";
    case TestRestoreOutcome::kNotRun:
      break;
  }
  return "no";
}

std::string Archive(const RunState& state) {
  return state.ArchiveVerified ? EscapeControlCharacters(state.DestinationPath) : "";
}

// The final message, after the line that says why a failed run failed.
std::string Message(const RunEnding& ending) {
  if (!ending.failed || ending.reason.empty() || ending.reason == ending.message) {
    return EscapeControlCharacters(ending.message);
  }
  return EscapeControlCharacters(ending.reason + " " + ending.message);
}

std::string WarningCount(const RunState& state) {
  return std::to_string(state.NoticeWarnings.size()) + " warning(s)";
}

}  // namespace

std::string IsoLocalTime(std::chrono::system_clock::time_point when) {
  const LocalTime local = Env::Current()->ToLocalTime(when);
  const int64_t utc_seconds =
      std::chrono::floor<std::chrono::seconds>(when.time_since_epoch()).count();
  const int64_t local_seconds = DaysFromCivil(local.year, local.month, local.day) * 86400 +
                                local.hour * 3600 + local.minute * 60 + local.second;
  const int64_t offset_minutes = (local_seconds - utc_seconds) / 60;
  const int64_t offset = std::llabs(offset_minutes);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02lld:%02lld", local.year,
                local.month, local.day, local.hour, local.minute, local.second,
                offset_minutes < 0 ? '-' : '+', static_cast<long long>(offset / 60),
                static_cast<long long>(offset % 60));
  return text;
}

std::string StatusFileText(const RunState& state, const RunEnding& ending,
                           std::chrono::system_clock::time_point finished) {
  std::string text;
  auto line = [&](const char* key, const std::string& value) {
    text += std::string(key) + "=" + value + "\n";
  };
  line("result", ending.failed ? "failure" : "success");
  line("started", IsoLocalTime(state.StartTime));
  line("finished", IsoLocalTime(finished));
  line("archive", Archive(state));
  line("archive_bytes", std::to_string(state.ArchiveVerified ? state.ArchiveBytes : 0));
  line("verified", YesNo(state.ArchiveVerified));
  line("test_restore", TestRestoreWord(state.TestRestoreResult));
  line("warnings", std::to_string(state.NoticeWarnings.size()));
  line("message", Message(ending));
  return text;
}

std::string SystemLogLine(const RunState& state, const RunEnding& ending) {
  const bool warned = !state.NoticeWarnings.empty();
  if (ending.failed) {
    return std::string("Backup failed") + (warned ? " with " + WarningCount(state) : "") + ": " +
           Message(ending);
  }
  return "Backup succeeded: " + Archive(state) + ", " + std::to_string(state.ArchiveBytes) +
         " bytes, verified: " + YesNo(state.ArchiveVerified) +
         ", test restore: " + TestRestoreWord(state.TestRestoreResult) +
         (warned ? ", with " + WarningCount(state) : "") + ".";
}

bool ReportRunOutcome(const RunState& state, const RunEnding& ending, std::string* reason) {
  Env* env = Env::Current();
  env->WriteSystemLog(kConsoleProgramName, SystemLogLine(state, ending), ending.failed);
  if (!state.SettingsRead) return true;
  return env->WriteFileAtomic(StatusFileName, StatusFileText(state, ending, env->Clock()), reason);
}

}  // namespace orv
