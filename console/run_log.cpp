#include "console/run_log.h"

#include <utility>

#include "platform/env.h"
#include "platform/format_stamp.h"

namespace orv {

namespace {

bool WriteLine(File& file, const std::string& line) {
  const std::string bytes = line + "\r\n";
  return file.Write(bytes.data(), bytes.size()) == bytes.size();
}

}  // namespace

void LogLines::WriteThrough(std::unique_ptr<File> file,
                            std::function<bool(bool written)> put_in_place) {
  file_ = std::move(file);
  put_in_place_ = std::move(put_in_place);
  write_failed_ = false;
  for (const std::string& line : lines_) WriteToFile(line);
}

void LogLines::WriteToFile(const std::string& line) {
  if (!file_ || write_failed_) return;
  const bool written = WriteLine(*file_, line);
  if (put_in_place_) {
    // Until its first line is written the file has no name of its own: a full disk
    // leaves the previous log as it was instead of an empty one.
    const bool in_place = std::exchange(put_in_place_, nullptr)(written);
    if (!in_place) write_failed_ = true;
  }
  if (!written) write_failed_ = true;
}

void LogLines::Append(std::string line) {
  if (released_) return;
  WriteToFile(line);
  lines_.push_back(std::move(line));
}

void LogLines::NoteFailure(std::string_view text) {
  if (!released_ && text.starts_with("###")) failures_.emplace_back(text);
}

void LogLines::Stamped(std::string_view text) {
  NoteFailure(text);
  if (!released_) Append(LogStamp().append(text));
}

void LogLines::BareStamped(std::string_view text) {
  NoteFailure(text);
  if (!released_) Append(BareLogStamp().append(text));
}

void LogLines::Plain(std::string_view text) {
  NoteFailure(text);
  Append(std::string(text));
}

void LogLines::Release() {
  file_.reset();
  lines_.clear();
  lines_.shrink_to_fit();
  released_ = true;
}

std::string LogStamp() {
  return FormatStamp("[h:nn:ss.zzz am/pm]: ");
}

std::string BareLogStamp() {
  return FormatStamp("h:nn:ss.zzz am/pm: ");
}

void ConsoleLine(std::string_view text) {
  std::string line(text);
  line.append("\r\n");
  Env::Current()->WriteToConsole(line);
}

void ConsoleText(std::string_view text) {
  Env::Current()->WriteToConsole(text);
}

}  // namespace orv
