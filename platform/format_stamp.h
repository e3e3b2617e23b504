// Rendering of dates, times and sizes in the forms the run's log and console show.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/env.h"

namespace orv {

// Renders a local date and time with a pattern:
//   h, hh        hour without / with a leading zero; on the 12-hour clock (0 shows as
//                12, 13..23 as 1..11) when an am/pm or AM/PM element follows later in
//                the pattern, on the 24-hour clock otherwise
//   n, nn        minutes (also m, mm right after an hour element)
//   s, ss        seconds
//   z, zzz       milliseconds
//   am/pm        the first two letters as written for hours 0..11, the two after the
//                "/" for hours 12..23 (so "am"/"pm" or "AM"/"PM", whatever the locale)
//   d, dd        day of the month
//   m, mm        month number; mmm the locale's short month name, mmmm its full name
//   yy, yyyy     year with two / four digits
//   :            the locale's time separator
// Every other character stands for itself.
std::string FormatStamp(std::string_view pattern, const LocalTime& when, const LocaleInfo& locale);
// The same with the current local time and the locale of Env::Current().
std::string FormatStamp(std::string_view pattern);

// The "%8.1n" number format: one digit after the locale's decimal separator (rounded to
// the nearest tenth, halves away from zero), integer digits grouped by three with the
// locale's thousands separator, padded on the left with spaces to 8 characters.
std::string FormatNumber81(double value, const LocaleInfo& locale);
std::string FormatNumber81(double value);
inline constexpr int64_t BytesPerMegabyte = 1048576;
// A byte count shown in megabytes (bytes / BytesPerMegabyte) with FormatNumber81.
std::string FormatMegabytes(int64_t bytes);

}  // namespace orv
