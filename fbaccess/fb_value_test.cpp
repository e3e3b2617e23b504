/*
 * Checks timestamp encoding against known day numbers and tick counts, and checks that each case
 * decodes back to the same fields. Also checks the text form of each value kind and the NULL-first
 * ordering of CompareValues.
 */
#include "fbaccess/fb_value.h"

#include <gtest/gtest.h>

namespace orv {
namespace {

// Builds a LocalTime, defaulting the time of day to midnight.
LocalTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
  LocalTime t;
  t.year = y;
  t.month = mo;
  t.day = d;
  t.hour = h;
  t.minute = mi;
  t.second = s;
  t.millisecond = ms;
  return t;
}

TEST(FbValueTest, TimestampEncoding) {
  // Each case gives a local time with its expected date and ticks. The day before day 0 at
  // 23:59:59.999 gives date -1 and 863999990 ticks, which covers negative dates and the last
  // millisecond of a day.
  struct Case {
    LocalTime time;
    int date;
    unsigned ticks;
  } cases[] = {
      {At(1858, 11, 17), 0, 0},
      {At(1858, 11, 16, 23, 59, 59, 999), -1, 863999990},
      {At(2000, 1, 1, 12, 0, 0, 500), 51544, 432005000},
      {At(2024, 2, 29, 6, 30, 15), 60369, 234150000},
  };
  // Each encoded value is decoded again to check the round trip field by field.
  for (const Case& c : cases) {
    const ISC_TIMESTAMP ts = EncodeTimestamp(c.time);
    EXPECT_EQ(ts.timestamp_date, c.date);
    EXPECT_EQ(ts.timestamp_time, c.ticks);
    const LocalTime back = DecodeTimestamp(ts);
    EXPECT_EQ(back.year, c.time.year);
    EXPECT_EQ(back.month, c.time.month);
    EXPECT_EQ(back.day, c.time.day);
    EXPECT_EQ(back.hour, c.time.hour);
    EXPECT_EQ(back.minute, c.time.minute);
    EXPECT_EQ(back.second, c.time.second);
    EXPECT_EQ(back.millisecond, c.time.millisecond);
  }
}

TEST(FbValueTest, ValuesAsText) {
  // A default SqlValue is NULL and renders as the empty text.
  EXPECT_EQ(ValueAsText(SqlValue(), true), "");
  EXPECT_EQ(ValueAsText(SqlValue::Text("ADMIN   "), true), "ADMIN");
  EXPECT_EQ(ValueAsText(SqlValue::Text("ADMIN   "), false), "ADMIN   ");
  EXPECT_EQ(ValueAsText(SqlValue::Integer(42), false), "42");
  // The scale places the point: -1234 at scale -2 is "-12.34", and 5 at scale -3 needs a leading
  // "0.00".
  EXPECT_EQ(ValueAsText(SqlValue::Integer(-1234, -2), false), "-12.34");
  EXPECT_EQ(ValueAsText(SqlValue::Integer(5, -3), false), "0.005");
  // Without milliseconds there is no fractional suffix, while 7 ms renders as ".007".
  EXPECT_EQ(ValueAsText(SqlValue::Timestamp(EncodeTimestamp(At(2024, 3, 28, 16, 40))), false),
            "2024-03-28 16:40:00");
  EXPECT_EQ(ValueAsText(SqlValue::Timestamp(EncodeTimestamp(At(2024, 3, 28, 16, 40, 1, 7))), false),
            "2024-03-28 16:40:01.007");
}

TEST(FbValueTest, Ordering) {
  // NULL sorts before any value, even a negative one, and two NULLs are equal.
  EXPECT_LT(CompareValues(SqlValue(), SqlValue::Integer(-5)), 0);
  EXPECT_GT(CompareValues(SqlValue::Integer(10), SqlValue::Integer(9)), 0);
  EXPECT_EQ(CompareValues(SqlValue(), SqlValue()), 0);
  EXPECT_LT(CompareValues(SqlValue::Text("ADMIN"), SqlValue::Text("JSMITH")), 0);
}

}  // namespace
}  // namespace orv
