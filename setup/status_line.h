// The status line at the bottom of the setup window: its text and its colour, as plain
// values that any view can show.
#pragma once

#include <string>

namespace orv {

// A colour by its red, green and blue parts (0 to 255).
struct Rgb {
  int red = 0;
  int green = 0;
  int blue = 0;
  bool operator==(const Rgb&) const = default;
};

enum class StatusTone {
  kPlain,    // the system's window-text colour, which only the view knows
  kFailure,  // red: nothing or not everything was done
  kSuccess,  // green: saved and scheduled
};

inline constexpr Rgb kFailureColour = {255, 0, 0};
inline constexpr Rgb kSuccessColour = {0, 128, 0};

struct StatusLine {
  std::string text;
  StatusTone tone = StatusTone::kPlain;
  bool operator==(const StatusLine&) const = default;
};

}  // namespace orv
