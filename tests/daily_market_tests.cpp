/*
 * Checks that a date alone fixes a time of day to the hundredth of a second, and that dates
 * convert exactly between ISO text, fields and a running day number. The expected time comes from
 * a separate hash of the date's text, so the market code isn't checked against itself. Both times
 * are compared as hundredths since midnight.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "base/system/daily_market.h"

namespace kotir {
namespace {

// The documented rule, computed here from the date's text alone.
int HundredthsOfRule(const std::string& iso_date) {
  // 32-bit FNV-1a, relying on unsigned wraparound. The remainder stays below 24 * 60 * 60 * 100,
  // the hundredths in a day.
  uint32_t hash = 2166136261U;
  for (const char c : iso_date) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619U;
  return static_cast<int>(hash % 8'640'000U);
}

// 01:02:03.04 gives 3723 * 100 + 4 = 372304.
int Hundredths(const TimeOfDay& time) {
  return ((time.hour * 60 + time.minute) * 60 + time.second) * 100 + time.hundredths;
}

TEST(DailyMarket, EachDateGivesTheTimeOfTheDocumentedRule) {
  for (const char* text : {"2027-01-03", "2024-02-29", "2000-02-29", "1999-12-31", "2000-01-01",
                           "2026-12-31", "2027-01-01", "2100-03-01", "0001-01-01", "9999-12-31"}) {
    CivilDate date;
    ASSERT_TRUE(ParseIsoDate(text, date)) << text;
    const TimeOfDay time = DailyMarket(date);
    EXPECT_EQ(Hundredths(time), HundredthsOfRule(text)) << text;
    EXPECT_LT(time.hour, 24) << text;
    EXPECT_EQ(FormatIsoDate(date), text);
  }
}

// Fourteen neighbouring pairs, across the year's end. Dates further apart are not compared.
TEST(DailyMarket, NeighbouringDatesHaveOtherMarkets) {
  CivilDate date;
  ASSERT_TRUE(ParseIsoDate("2026-12-25", date));
  const int64_t first = DayNumber(date);
  for (int64_t n = first; n < first + 14; ++n) {
    EXPECT_NE(Hundredths(DailyMarket(DateOfDayNumber(n))),
              Hundredths(DailyMarket(DateOfDayNumber(n + 1))))
        << FormatIsoDate(DateOfDayNumber(n));
  }
}

TEST(DailyMarket, OnlyRealDatesAreRead) {
  for (const char* text : {"2027-02-29", "1900-02-29", "2027-13-01", "2027-00-10", "2027-04-31",
                           "2027-01-00", "0000-01-01", "2027-1-03", "2027/01/03", "2027-01-03 ",
                           "20270103", "", "2027-01-0x", "+027-01-03"}) {
    // A recognisable date, to show that a refused text leaves the caller's value untouched.
    CivilDate date{1, 2, 3};
    EXPECT_FALSE(ParseIsoDate(text, date)) << '"' << text << '"';
    EXPECT_EQ(date, (CivilDate{1, 2, 3})) << text;
  }
}

TEST(DailyMarket, DayNumbersCountTheCalendarsDays) {
  struct Case {
    const char* date;
    int64_t day_number;
  };
  for (const Case& c : {Case{"1970-01-01", 0}, Case{"2000-02-29", 11016}, Case{"2000-03-01", 11017},
                        Case{"2024-12-31", 20088}, Case{"2025-01-01", 20089},
                        Case{"2027-01-03", 20821}, Case{"1969-12-31", -1}}) {
    CivilDate date;
    ASSERT_TRUE(ParseIsoDate(c.date, date)) << c.date;
    EXPECT_EQ(DayNumber(date), c.day_number) << c.date;
  }
  // Every day of four centuries, both ways.
  CivilDate date;
  ASSERT_TRUE(ParseIsoDate("1899-12-01", date));
  // 146097 days are one full 400-year Gregorian cycle. The span has 2000, a leap year, and 1900,
  // 2100 and 2200, which are not.
  for (int64_t n = DayNumber(date); n < DayNumber(date) + 146097 + 60; ++n) {
    const CivilDate back = DateOfDayNumber(n);
    CivilDate parsed;
    ASSERT_TRUE(ParseIsoDate(FormatIsoDate(back), parsed)) << n;
    ASSERT_EQ(DayNumber(parsed), n) << FormatIsoDate(back);
    ASSERT_EQ(DayNumber(DateOfDayNumber(n + 1)), n + 1);
  }
}

}  // namespace
}  // namespace kotir
