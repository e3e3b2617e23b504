// Calendar arithmetic: whole days counted in the proleptic Gregorian calendar, without
// time zones, for dates in the range of a 64-bit day count.
#pragma once

#include <cstdint>

namespace orv {

// Days from 1970-01-01 to the date (negative for dates before it).
int64_t DaysFromCivil(int64_t year, int64_t month, int64_t day);

// The date that lies the given number of days after 1970-01-01 (before it when negative).
void CivilFromDays(int64_t days, int* year, int* month, int* day);

}  // namespace orv
