#include "platform/format_stamp.h"

#include <gtest/gtest.h>

#include "platform/test_env.h"

namespace orv {
namespace {

LocalTime At(int hour, int minute, int second = 0, int millisecond = 0) {
  return LocalTime{2024, 3, 5, hour, minute, second, millisecond};
}

TEST(FormatStampTest, RendersEveryPatternTheRunUses) {
  struct Case {
    const char* pattern;
    LocalTime when;
    const char* expected;
  };
  const Case cases[] = {
      {"[h:nn:ss.zzz am/pm]: ", At(14, 5, 9, 42), "[2:05:09.042 pm]: "},
      {"h:nn:ss.zzz am/pm: ", At(14, 5, 9, 42), "2:05:09.042 pm: "},
      {"mmm d, yyyy h:nn:ss AM/PM.", At(14, 5, 9, 42), "Mar 5, 2024 2:05:09 PM."},
      {"mmmm d, yyyy", At(14, 5, 9, 42), "March 5, 2024"},
      {"mmmm d, yyyy. ", At(14, 5, 9, 42), "March 5, 2024. "},
      {"yyyymmdd_hhnn", At(14, 5, 9, 42), "20240305_1405"},
      // Midnight and noon on the 12-hour clock.
      {"[h:nn:ss.zzz am/pm]: ", At(0, 30), "[12:30:00.000 am]: "},
      {"[h:nn:ss.zzz am/pm]: ", At(12, 30), "[12:30:00.000 pm]: "},
      {"mmm d, yyyy h:nn:ss AM/PM.", At(0, 30, 1), "Mar 5, 2024 12:30:01 AM."},
      {"h:nn am/pm", At(11, 59), "11:59 am"},
      {"h:nn am/pm", At(23, 1), "11:01 pm"},
      // Without an am/pm element the clock has 24 hours.
      {"yyyymmdd_hhnn", At(0, 7), "20240305_0007"},
      {"h:nn", At(0, 7), "0:07"},
      // An am/pm element before the hour does not switch the clock.
      {"am/pm h", At(15, 0), "pm 15"},
      // Two-digit fields, single-digit forms, and a day of two digits.
      {"dd.mm.yy hh:nn:ss.z", LocalTime{2009, 11, 23, 7, 8, 9, 5}, "23.11.09 07:08:09.5"},
      {"d/m/yyyy", LocalTime{2009, 1, 2, 7, 8, 9, 5}, "2/1/2009"},
      // "m" right after an hour element is minutes.
      {"h:mm", At(9, 4), "9:04"},
      {"zzz", At(1, 1, 1, 7), "007"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatStamp(c.pattern, c.when, LocaleInfo::English()), c.expected) << c.pattern;
  }
}

TEST(FormatStampTest, UsesTheLocalesTimeSeparatorAndMonthNames) {
  LocaleInfo locale = LocaleInfo::English();
  locale.time_separator = ".";
  locale.long_months[2] = "März";
  locale.short_months[2] = "Mär";
  EXPECT_EQ(FormatStamp("[h:nn:ss.zzz am/pm]: ", At(14, 5, 9, 42), locale), "[2.05.09.042 pm]. ");
  EXPECT_EQ(FormatStamp("h:nn:ss.zzz am/pm: ", At(14, 5, 9, 42), locale), "2.05.09.042 pm. ");
  EXPECT_EQ(FormatStamp("mmmm d, yyyy", At(14, 5), locale), "März 5, 2024");
  EXPECT_EQ(FormatStamp("mmm d", At(14, 5), locale), "Mär 5");
}

TEST(FormatNumber81Test, RoundsGroupsAndPads) {
  const struct {
    double value;
    const char* expected;
  } cases[] = {
      {1536.26, " 1,536.3"},
      {10.5, "    10.5"},
      {0.04, "     0.0"},
      {0.0, "     0.0"},
      {0.05, "     0.1"},   // a 5 in the next digit goes up
      {1.45, "     1.5"},   // as written, though stored a hair below
      {2.449, "     2.4"},  // only the next digit counts
      {-2.25, "    -2.3"},  // away from zero
      {-0.04, "     0.0"},
      {9.96, "    10.0"},          // carry into the integer digits
      {999999.95, "1,000,000.0"},  // longer than 8: not cut
      {123456789012.0, "123,456,789,012.0"},
      {100.0, "   100.0"},
      {1000.0, " 1,000.0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatNumber81(c.value, LocaleInfo::English()), c.expected) << c.value;
  }
}

TEST(FormatNumber81Test, UsesTheLocalesSeparators) {
  LocaleInfo german = LocaleInfo::English();
  german.decimal_separator = ",";
  german.thousands_separator = ".";
  EXPECT_EQ(FormatNumber81(1536.26, german), " 1.536,3");
  EXPECT_EQ(FormatNumber81(1234567.0, german), "1.234.567,0");
}

TEST(FormatNumber81Test, ShowsBytesAsMegabytes) {
  TestEnv env;
  env.locale = LocaleInfo::English();
  EXPECT_EQ(FormatMegabytes(1610884956), " 1,536.3");  // 1536.26 MB
  EXPECT_EQ(FormatMegabytes(11010048), "    10.5");
  EXPECT_EQ(FormatMegabytes(41943), "     0.0");
  EXPECT_EQ(FormatMegabytes(0), "     0.0");
}

}  // namespace
}  // namespace orv
