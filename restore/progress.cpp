#include "restore/progress.h"

#include "platform/env.h"

namespace orv {

std::string GroupedNumber(int64_t value) {
  std::string digits = std::to_string(value < 0 ? -value : value);
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) {
    digits.insert(static_cast<size_t>(at), ",");
  }
  return (value < 0 ? "-" : "") + digits;
}

Progress::Progress() : shown_(Env::Current()->StandardOutputIsTerminal()) {}

void Progress::Start(const std::string& what, int64_t total) {
  what_ = what;
  total_ = total;
  done_ = 0;
  percent_ = -1;
  Draw();
}

void Progress::Advance(int64_t bytes) {
  done_ += bytes;
  Draw();
}

void Progress::Finish() {
  if (shown_ && drawn_) Env::Current()->WriteToConsole("\n");
  drawn_ = false;
}

void Progress::Line(const std::string& text) {
  if (!shown_) return;
  Finish();
  Env::Current()->WriteToConsole(text + "\n");
}

void Progress::Draw() {
  if (!shown_) return;
  const int percent = total_ > 0 ? static_cast<int>(done_ * 100 / total_) : 100;
  if (percent == percent_) return;
  percent_ = percent;
  drawn_ = true;
  Env::Current()->WriteToConsole("\r" + what_ + ": " + std::to_string(percent) + "% (" +
                                 GroupedNumber(done_) + " of " + GroupedNumber(total_) + " bytes)");
}

}  // namespace orv
