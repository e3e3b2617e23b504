/*
 * Turns a date pattern into text by scanning it left to right: at each position an am/pm element,
 * a run of one pattern letter, a colon or any other single character decides what is appended and
 * how far the scan moves. A flag carries whether the last element was an hour, so that a following
 * "m" reads as minutes instead of the month. FormatNumber81 rounds to one decimal from the
 * shortest exact decimal text of the value, groups the integer digits and pads to eight
 * characters; FormatMegabytes feeds it a byte count divided by BytesPerMegabyte. The one-argument
 * forms take the time and locale from Env::Current().
 */
#include "platform/format_stamp.h"

#include <charconv>
#include <cmath>

#include "platform/text.h"

namespace orv {
namespace {

// Matches "am/pm" in any letter case, so "AM/PM" matches too.
bool IsAmPmAt(std::string_view pattern, size_t at) {
  static constexpr std::string_view kAmPm = "am/pm";
  return SameTextIgnoringCase(pattern.substr(at, kAmPm.size()), kAmPm);
}

// Any am/pm later in the pattern counts, adjacent or not; one before the hour does not, so "am/pm
// h" at 15:00 gives "pm 15".
bool AmPmFollows(std::string_view pattern, size_t from) {
  for (size_t at = from; at < pattern.size(); ++at) {
    if (IsAmPmAt(pattern, at)) return true;
  }
  return false;
}

// Length of the run of the same letter (either case) starting at `at`.
size_t RunLength(std::string_view pattern, size_t at) {
  char letter = LowerAscii(pattern[at]);
  size_t end = at;
  while (end < pattern.size() && LowerAscii(pattern[end]) == letter) ++end;
  return end - at;
}

// Zero-pads up to width but never cuts: 5 at width 3 gives "005", 42 at width 1 gives "42".
void AppendNumber(std::string& out, int value, int width) {
  std::string digits = std::to_string(value);
  if (static_cast<int>(digits.size()) < width) out.append(width - digits.size(), '0');
  out += digits;
}

const std::string& MonthName(const std::vector<std::string>& names, int month) {
  static const std::string kNone;
  // Month numbers outside 1..names.size() give an empty name instead of indexing past the list.
  if (month < 1 || month > static_cast<int>(names.size())) return kNone;
  return names[month - 1];
}

}  // namespace

std::string FormatStamp(std::string_view pattern, const LocalTime& when, const LocaleInfo& locale) {
  std::string out;
  // An "m" right after an hour element means minutes, as in "h:mm".
  bool after_hour = false;
  size_t at = 0;
  while (at < pattern.size()) {
    if (IsAmPmAt(pattern, at)) {
      bool morning = when.hour < 12;
      // Copies two characters from the pattern itself, at offset 0 ("am") before noon and offset 3
      // (after "am/") from noon on, so the element keeps its own letter case.
      out += pattern.substr(at + (morning ? 0 : 3), 2);
      at += 5;
      after_hour = false;
      continue;
    }
    char c = LowerAscii(pattern[at]);
    size_t run = RunLength(pattern, at);
    switch (c) {
      case 'h': {
        // At most two letters are consumed; a longer run starts a new hour element with the rest.
        size_t used = run >= 2 ? 2 : 1;
        int hour = when.hour;
        // Example: with am/pm later, hour 0 becomes 12 and hour 14 becomes 2.
        if (AmPmFollows(pattern, at + used)) {
          hour %= 12;
          if (hour == 0) hour = 12;
        }
        AppendNumber(out, hour, static_cast<int>(used));
        at += used;
        after_hour = true;
        continue;
      }
      case 'n':
      case 's': {
        size_t used = run >= 2 ? 2 : 1;
        AppendNumber(out, c == 'n' ? when.minute : when.second, static_cast<int>(used));
        at += used;
        after_hour = false;
        continue;
      }
      case 'z': {
        size_t used = run >= 3 ? 3 : 1;
        AppendNumber(out, when.millisecond, static_cast<int>(used));
        at += used;
        after_hour = false;
        continue;
      }
      case 'd': {
        size_t used = run >= 2 ? 2 : 1;
        AppendNumber(out, when.day, static_cast<int>(used));
        at += used;
        after_hour = false;
        continue;
      }
      case 'y': {
        // Three or more letters give the four-digit year and the whole run is consumed; one or two
        // give the last two digits, so 2009 shows "09".
        if (run >= 3) {
          AppendNumber(out, when.year, 4);
        } else {
          AppendNumber(out, when.year % 100, 2);
        }
        at += run;
        after_hour = false;
        continue;
      }
      case 'm': {
        // The colon and literal characters leave the flag alone, so in "h:mm" the "mm" still
        // follows the hour and prints minutes.
        if (after_hour) {
          size_t used = run >= 2 ? 2 : 1;
          AppendNumber(out, when.minute, static_cast<int>(used));
          at += used;
        } else if (run >= 4) {
          out += MonthName(locale.long_months, when.month);
          // Runs longer than four consume only four letters; the rest start a new run.
          at += 4;
        } else if (run == 3) {
          out += MonthName(locale.short_months, when.month);
          at += 3;
        } else {
          // For a run of one or two the width equals the run, so month 1 shows "1" or "01".
          AppendNumber(out, when.month, static_cast<int>(run));
          at += run;
        }
        after_hour = false;
        continue;
      }
      case ':':
        // Every colon becomes the locale's separator, also in literal text such as the ": " after
        // a bracket.
        out += locale.time_separator;
        ++at;
        continue;
      default:
        out += pattern[at];
        ++at;
        continue;
    }
  }
  return out;
}

std::string FormatStamp(std::string_view pattern) {
  Env* env = Env::Current();
  return FormatStamp(pattern, env->Now(), env->Locale());
}

std::string FormatNumber81(double value, const LocaleInfo& locale) {
  std::string body;
  if (!std::isfinite(value)) {
    body = std::isnan(value) ? "NAN" : (value < 0 ? "-INF" : "INF");
  } else {
    // The shortest decimal form that reads back as the same number: its digits are the
    // ones the rounding looks at, so 1.45 rounds to 1.5 as written, not as stored.
    char buffer[512];
    // Fixed format without a precision gives the shortest digits that read back as the same
    // double, so 1.45 comes out as "1.45".
    auto result =
        std::to_chars(buffer, buffer + sizeof(buffer), std::fabs(value), std::chars_format::fixed);
    std::string digits(buffer, result.ptr);
    size_t point = digits.find('.');
    std::string integer = digits.substr(0, point);
    std::string fraction = point == std::string::npos ? std::string() : digits.substr(point + 1);
    int tenth = fraction.empty() ? 0 : fraction[0] - '0';
    // Only the second decimal decides: 2.449 keeps tenth 4, since its second decimal 4 is below 5.
    bool round_up = fraction.size() > 1 && fraction[1] >= '5';
    // A carry past nine tenths ripples through the integer digits: 9.96 becomes 10 with tenth 0,
    // and 999999.95 gains a leading 1.
    if (round_up && ++tenth == 10) {
      tenth = 0;
      size_t i = integer.size();
      while (i > 0 && integer[i - 1] == '9') integer[--i] = '0';
      if (i == 0) {
        integer.insert(integer.begin(), '1');
      } else {
        ++integer[i - 1];
      }
    }
    std::string grouped;
    for (size_t i = 0; i < integer.size(); ++i) {
      // A separator precedes each digit whose count of remaining digits is a multiple of three, so
      // 1536 becomes "1,536".
      if (i > 0 && (integer.size() - i) % 3 == 0) grouped += locale.thousands_separator;
      grouped += integer[i];
    }
    // A value that rounds to 0.0 loses its minus sign, so -0.04 shows "0.0".
    bool zero = tenth == 0 && integer.find_first_not_of('0') == std::string::npos;
    body = (value < 0 && !zero ? "-" : "") + grouped + locale.decimal_separator +
           static_cast<char>('0' + tenth);
  }
  // Pads to eight characters but never truncates a longer result.
  if (body.size() < 8) body.insert(0, 8 - body.size(), ' ');
  return body;
}

std::string FormatNumber81(double value) {
  return FormatNumber81(value, Env::Current()->Locale());
}

std::string FormatMegabytes(int64_t bytes) {
  // Dividing as doubles keeps the fraction: 11010048 bytes gives 10.5.
  return FormatNumber81(static_cast<double>(bytes) / static_cast<double>(BytesPerMegabyte));
}

}  // namespace orv
