// Today's market: one market a calendar date, the same for every player and every program.
//
// The game draws its market from the time of day it starts at. A date's market is the time of
// day made from the date alone: the FNV-1a hash (32 bits: offset basis 2166136261, prime
// 16777619) of the date's ten ASCII characters YYYY-MM-DD, taken modulo the day's 8,640,000
// hundredths of a second, counted from midnight. Anyone can compute it, so anyone can rehearse a
// day's market with --time; a board ranks the first game of the day a player sends.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/system/time_of_day.h"

namespace kotir {

struct CivilDate {
  int year = 0, month = 0, day = 0;
  friend bool operator==(const CivilDate&, const CivilDate&) = default;
};

// YYYY-MM-DD, a date of the Gregorian calendar in the years 0001 to 9999; false, with `date`
// untouched, for anything else (2027-02-29 included).
bool ParseIsoDate(std::string_view text, CivilDate& date);
std::string FormatIsoDate(const CivilDate& date);

// Days since 1970-01-01 (negative before it), so that dates can be compared and counted apart.
int64_t DayNumber(const CivilDate& date);
CivilDate DateOfDayNumber(int64_t day_number);

// The local date now.
CivilDate LocalDate();

// The time of day whose market is the date's.
TimeOfDay DailyMarket(const CivilDate& date);

}  // namespace kotir
