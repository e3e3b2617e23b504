// What a long step shows while it goes: on a terminal, a line that counts bytes and the
// server's lines as they come; nothing when standard output is a file or a pipe.
#pragma once

#include <cstdint>
#include <string>

namespace orv {

class Progress {
 public:
  // Shown when standard output is a terminal (Env::StandardOutputIsTerminal).
  Progress();

  // A step of total bytes begins: "<what>: 0% (0 of <total> bytes)".
  void Start(const std::string& what, int64_t total);
  // bytes more of the step are done; the line is redrawn when its percentage changes.
  void Advance(int64_t bytes);
  // The step ended: its line is ended.
  void Finish();
  // A line of its own, such as one of the server's.
  void Line(const std::string& text);

 private:
  void Draw();

  bool shown_ = false;
  bool drawn_ = false;
  std::string what_;
  int64_t total_ = 0;
  int64_t done_ = 0;
  int percent_ = -1;
};

// A count of bytes with thousands separators: "1,234,567".
std::string GroupedNumber(int64_t value);

}  // namespace orv
