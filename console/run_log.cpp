#include "console/run_log.h"

#include "platform/env.h"
#include "platform/format_stamp.h"

namespace orv {

namespace {

bool WriteLine(File& file, const std::string& line) {
  const std::string bytes = line + "\r\n";
  return file.Write(bytes.data(), bytes.size()) == bytes.size();
}

}  // namespace

void LogLines::WriteThrough(std::unique_ptr<File> file) {
  file_ = std::move(file);
  write_failed_ = false;
  for (const std::string& line : lines_) {
    if (!WriteLine(*file_, line)) write_failed_ = true;
  }
}

void LogLines::Append(std::string line) {
  if (released_) return;
  if (file_ && !write_failed_ && !WriteLine(*file_, line)) write_failed_ = true;
  lines_.push_back(std::move(line));
}

void LogLines::Stamped(std::string_view text) {
  if (!released_) Append(LogStamp().append(text));
}

void LogLines::BareStamped(std::string_view text) {
  if (!released_) Append(BareLogStamp().append(text));
}

void LogLines::Plain(std::string_view text) {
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
  Env::Current()->WriteConsole(line);
}

void ConsoleText(std::string_view text) {
  Env::Current()->WriteConsole(text);
}

}  // namespace orv
