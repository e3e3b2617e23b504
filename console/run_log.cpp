#include "console/run_log.h"

#include "platform/env.h"
#include "platform/format_stamp.h"

namespace orv {

void LogLines::Stamped(std::string_view text) {
  if (released_) return;
  lines_.push_back(LogStamp().append(text));
}

void LogLines::BareStamped(std::string_view text) {
  if (released_) return;
  lines_.push_back(BareLogStamp().append(text));
}

void LogLines::Plain(std::string_view text) {
  if (released_) return;
  lines_.emplace_back(text);
}

void LogLines::Release() {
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
