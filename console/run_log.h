// The run log and the console output of a run.
//
// Log lines come in three kinds: stamped (LogStamp + text), bare-stamped
// (BareLogStamp + text) and plain (the text alone). Every stamp is the local time at
// the moment its line is made. The console operations write to standard output and
// flush at once, so a transcript is complete even when the process ends abruptly.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/env.h"

namespace orv {

// The ordered lines of a run's log. Lines are only ever appended. Once released (when
// FinishRun has saved them), further lines are dropped: the log file is already written.
//
// While a log file is attached, every line goes into it as it is made (each with CR LF,
// through the system at once), so a run that dies leaves a log that shows how far it
// got. The lines stay in memory too, so the whole log can be written again when a write
// to the file failed.
class LogLines {
 public:
  // Writes the lines so far into file and every later line as it comes. Once the first
  // line was written, or failed to be, put_in_place is called with whether it was: it
  // gives the file its name (or removes it) and says whether the file is in place. A
  // file that is not counts as a failed write.
  void WriteThrough(std::unique_ptr<File> file, std::function<bool(bool written)> put_in_place);
  // True when a file is attached and every line reached it.
  bool WrittenThrough() const { return file_ != nullptr && !write_failed_; }
  // Closes the attached file, if any.
  void CloseFile() { file_.reset(); }

  // Appends LogStamp() + text.
  void Stamped(std::string_view text);
  // Appends BareLogStamp() + text.
  void BareStamped(std::string_view text);
  // Appends the text as it is.
  void Plain(std::string_view text);

  const std::vector<std::string>& Lines() const { return lines_; }
  // The texts (after their stamps) of the lines whose text begins with "###", the mark
  // of a failure line, in their order. Kept when the lines are released.
  const std::vector<std::string>& FailureLines() const { return failures_; }
  // The first of FailureLines (the line that says why); empty when there is none.
  std::string FirstFailureLine() const {
    return failures_.empty() ? std::string() : failures_.front();
  }
  // Clears the lines and drops every later append.
  void Release();
  bool Released() const { return released_; }

 private:
  void Append(std::string line);
  void NoteFailure(std::string_view text);

  std::vector<std::string> lines_;
  std::vector<std::string> failures_;
  bool released_ = false;
  // Writes a line into the attached file; the first one puts the file in place.
  void WriteToFile(const std::string& line);

  std::unique_ptr<File> file_;
  std::function<bool(bool written)> put_in_place_;
  bool write_failed_ = false;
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
