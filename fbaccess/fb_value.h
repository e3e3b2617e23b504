// Column values as the access layer holds them on the client, and the Firebird
// TIMESTAMP encoding of the program's local date and time.
#pragma once

#include <ibase.h>

#include <cstdint>
#include <string>

#include "platform/env.h"

namespace orv {

struct SqlValue {
  enum class Kind { kNull, kText, kInteger, kTimestamp };
  Kind kind = Kind::kNull;
  std::string text;               // kText: bytes as stored (text blobs too)
  int64_t integer = 0;            // kInteger: the value times 10^-scale
  int scale = 0;                  // kInteger: the column's scale (0 or negative)
  ISC_TIMESTAMP timestamp{0, 0};  // kTimestamp

  bool IsNull() const { return kind == Kind::kNull; }
  static SqlValue Text(std::string text);
  static SqlValue Integer(int64_t value, int scale = 0);
  static SqlValue Timestamp(ISC_TIMESTAMP value);
};

// The value as text: text as stored (trailing blanks dropped when trim_blanks), an
// integer in decimal with its scale, a timestamp as "yyyy-mm-dd hh:nn:ss" (with
// ".zzz" when it has milliseconds); NULL as the empty text.
std::string ValueAsText(const SqlValue& value, bool trim_blanks);

// Orders values for client-side sorting: NULL first, then by value.
int CompareValues(const SqlValue& a, const SqlValue& b);

// The Firebird TIMESTAMP of a local date and time: days since 17 November 1858 and
// ten-thousandths of a second since midnight. No time-zone conversion.
ISC_TIMESTAMP EncodeTimestamp(const LocalTime& time);
LocalTime DecodeTimestamp(const ISC_TIMESTAMP& timestamp);

}  // namespace orv
