// The run log and the console output of a run.
//
// Log lines come in three kinds: stamped (LogStamp + text), bare-stamped
// (BareLogStamp + text) and plain (the text alone). Every stamp is the local time at
// the moment its line is made. The console operations write to standard output and
// flush at once, so a transcript is complete even when the process ends abruptly.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orv {

// The ordered lines of a run's log. Lines are only ever appended. Once released (when
// FinishRun has saved them), further lines are dropped: the log file is already written.
class LogLines {
 public:
  // Appends LogStamp() + text.
  void Stamped(std::string_view text);
  // Appends BareLogStamp() + text.
  void BareStamped(std::string_view text);
  // Appends the text as it is.
  void Plain(std::string_view text);

  const std::vector<std::string>& Lines() const { return lines_; }
  // Clears the lines and drops every later append.
  void Release();
  bool Released() const { return released_; }

 private:
  std::vector<std::string> lines_;
  bool released_ = false;
};

// "[h:nn:ss.zzz am/pm]: " rendered from the current local time.
std::string LogStamp();
// "h:nn:ss.zzz am/pm: " rendered from the current local time.
std::string BareLogStamp();

// Writes text and CR LF to standard output and flushes it; without text, an empty line.
void ConsoleLine(std::string_view text = {});
// Writes text without a line end and flushes it.
void ConsoleText(std::string_view text);

}  // namespace orv
