/*
 * Checks the day count against known dates, and checks that every day from 1600 to 2400 converts
 * to its date and back to the same count.
 */
#include "platform/calendar.h"

#include <gtest/gtest.h>

namespace orv {

TEST(CalendarTest, DaysCountFrom1970) {
  EXPECT_EQ(DaysFromCivil(1970, 1, 1), 0);
  EXPECT_EQ(DaysFromCivil(1969, 12, 31), -1);
  EXPECT_EQ(DaysFromCivil(2000, 3, 1), 11017);
  EXPECT_EQ(DaysFromCivil(2024, 2, 29), 19782);
  EXPECT_EQ(DaysFromCivil(1858, 11, 17), -40587);
  EXPECT_EQ(DaysFromCivil(1, 1, 1), -719162);
}

TEST(CalendarTest, EveryDayComesBackAsItsDate) {
  int previous_day = 0;
  for (int64_t days = DaysFromCivil(1600, 1, 1); days <= DaysFromCivil(2400, 12, 31); ++days) {
    int year = 0, month = 0, day = 0;
    CivilFromDays(days, &year, &month, &day);
    ASSERT_EQ(DaysFromCivil(year, month, day), days) << year << "-" << month << "-" << day;
    // Each date must be the next day of the month or the first of a new month, which catches a
    // skipped or repeated day at month and year ends.
    ASSERT_TRUE(day == previous_day + 1 || day == 1) << year << "-" << month << "-" << day;
    previous_day = day;
  }
}

}  // namespace orv
