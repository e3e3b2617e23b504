#include "setup/number_display.h"

#include <algorithm>

#include "platform/env.h"

namespace orv {

std::string FormatShownNumber(int64_t value) {
  std::string digits = std::to_string(value < 0 ? -value : value);
  std::string separator = Env::Current()->Locale().thousands_separator;
  std::string grouped;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += separator;
    grouped += digits[i];
  }
  return value < 0 ? "(" + grouped + ")" : grouped;
}

int64_t ReadShownNumber(std::string_view shown) {
  std::string separator = Env::Current()->Locale().thousands_separator;
  bool negative = false;
  int64_t value = 0;
  bool digits = false;
  for (size_t i = 0; i < shown.size(); ++i) {
    char c = shown[i];
    if (c >= '0' && c <= '9') {
      value = std::min<int64_t>(value * 10 + (c - '0'), int64_t{1} << 40);
      digits = true;
    } else if (c == '-' || c == '(') {
      if (digits) return 0;
      negative = true;
    } else if (!separator.empty() && shown.compare(i, separator.size(), separator) == 0) {
      i += separator.size() - 1;
    } else if (c != ' ' && c != '+' && c != ')') {
      return 0;
    }
  }
  return negative ? -value : value;
}

}  // namespace orv
