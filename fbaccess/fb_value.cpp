/*
 * Holds client-side column values as a tagged SqlValue and renders each kind as text. It orders
 * values for client sorting and converts local times to and from the server's TIMESTAMP. Scaled
 * integers are printed by inserting a decimal point into the digit string. Timestamps are compared
 * as one tick count. Encoding shifts the day count by the offset between the two epochs and counts
 * the time in ten-thousandths of a second.
 */
#include "fbaccess/fb_value.h"

#include <cstdio>

#include "platform/calendar.h"

namespace orv {
namespace {

// The server's day 0 (1858-11-17) counted from 1970-01-01.
const int64_t kEpochDays = DaysFromCivil(1858, 11, 17);
// 86400 seconds times 10000 ticks per second.
constexpr int64_t kTicksPerDay = 864000000;

}  // namespace

SqlValue SqlValue::Text(std::string text) {
  SqlValue value;
  value.kind = Kind::kText;
  value.text = std::move(text);
  return value;
}

SqlValue SqlValue::Integer(int64_t integer, int scale) {
  SqlValue value;
  value.kind = Kind::kInteger;
  value.integer = integer;
  value.scale = scale;
  return value;
}

SqlValue SqlValue::Timestamp(ISC_TIMESTAMP timestamp) {
  SqlValue value;
  value.kind = Kind::kTimestamp;
  value.timestamp = timestamp;
  return value;
}

std::string ValueAsText(const SqlValue& value, bool trim_blanks) {
  switch (value.kind) {
    case SqlValue::Kind::kNull:
      return "";
    case SqlValue::Kind::kText: {
      if (!trim_blanks) return value.text;
      size_t end = value.text.size();
      while (end > 0 && value.text[end - 1] == ' ') --end;
      return value.text.substr(0, end);
    }
    case SqlValue::Kind::kInteger: {
      const bool negative = value.integer < 0;
      // The magnitude is negated in unsigned arithmetic, so the most negative int64 does not
      // overflow.
      uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value.integer)
                                    : static_cast<uint64_t>(value.integer);
      std::string digits = std::to_string(magnitude);
      // For -1234 with scale -2, digits is "1234" and places is 2. The first 2 digits become the
      // whole part, giving "12.34", and then "-12.34".
      const size_t places = value.scale < 0 ? static_cast<size_t>(-value.scale) : 0;
      if (places > 0) {
        // Short digit strings get leading zeros so at least one whole digit remains: 5 with scale
        // -3 becomes "0005", then "0.005".
        if (digits.size() <= places) digits.insert(0, places + 1 - digits.size(), '0');
        const size_t whole = digits.size() - places;
        std::string with_point(digits, 0, whole);
        with_point.push_back('.');
        with_point.append(digits, whole, std::string::npos);
        digits = std::move(with_point);
      } else if (value.scale > 0) {
        // A positive scale appends zeros, so 7 with scale 2 becomes "700".
        digits.append(static_cast<size_t>(value.scale), '0');
      }
      if (negative) digits.insert(digits.begin(), '-');
      return digits;
    }
    case SqlValue::Kind::kTimestamp: {
      const LocalTime t = DecodeTimestamp(value.timestamp);
      char buffer[40];
      // The millisecond suffix is added only when it is nonzero.
      if (t.millisecond != 0) {
        std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d.%03d", t.year, t.month,
                      t.day, t.hour, t.minute, t.second, t.millisecond);
      } else {
        std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month,
                      t.day, t.hour, t.minute, t.second);
      }
      return buffer;
    }
  }
  return "";
}

int CompareValues(const SqlValue& a, const SqlValue& b) {
  // Both NULL gives 0-0=0. A NULL a against a value gives 0-1=-1, so NULL sorts first.
  if (a.IsNull() || b.IsNull())
    return static_cast<int>(!a.IsNull()) - static_cast<int>(!b.IsNull());
  // Integers are compared by raw value only when their scales match. Any other pairing falls
  // through to a byte-wise compare of the trimmed text.
  if (a.kind == SqlValue::Kind::kInteger && b.kind == SqlValue::Kind::kInteger &&
      a.scale == b.scale) {
    return a.integer < b.integer ? -1 : a.integer > b.integer ? 1 : 0;
  }
  if (a.kind == SqlValue::Kind::kTimestamp && b.kind == SqlValue::Kind::kTimestamp) {
    // Days times ticks per day plus the time of day gives one comparable tick count, which fits
    // easily in int64.
    const int64_t x =
        int64_t{a.timestamp.timestamp_date} * kTicksPerDay + a.timestamp.timestamp_time;
    const int64_t y =
        int64_t{b.timestamp.timestamp_date} * kTicksPerDay + b.timestamp.timestamp_time;
    return x < y ? -1 : x > y ? 1 : 0;
  }
  return ValueAsText(a, true).compare(ValueAsText(b, true));
}

ISC_TIMESTAMP EncodeTimestamp(const LocalTime& time) {
  ISC_TIMESTAMP result;
  // Days from 1970 minus the offset of day 0. For 2000-01-01 this gives 51544.
  result.timestamp_date =
      static_cast<ISC_DATE>(DaysFromCivil(time.year, time.month, time.day) - kEpochDays);
  // Milliseconds are exact in ten-thousandths, so the nearest whole tick is exact.
  const int64_t ms =
      ((int64_t{time.hour} * 60 + time.minute) * 60 + time.second) * 1000 + time.millisecond;
  // 12:00:00.500 is 43200500 ms, stored as 432005000 ticks.
  result.timestamp_time = static_cast<ISC_TIME>(ms * 10);
  return result;
}

LocalTime DecodeTimestamp(const ISC_TIMESTAMP& timestamp) {
  LocalTime t;
  CivilFromDays(timestamp.timestamp_date + kEpochDays, &t.year, &t.month, &t.day);
  const int64_t ticks = timestamp.timestamp_time;
  // Integer division drops any ticks below a millisecond.
  const int64_t ms = ticks / 10;
  t.millisecond = static_cast<int>(ms % 1000);
  const int64_t seconds = ms / 1000;
  t.second = static_cast<int>(seconds % 60);
  t.minute = static_cast<int>(seconds / 60 % 60);
  // Hours are not wrapped, so a time of day over 24 hours would give hour 24 or more.
  t.hour = static_cast<int>(seconds / 3600);
  return t;
}

}  // namespace orv
