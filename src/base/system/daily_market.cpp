// The date's market, and the calendar arithmetic a board needs to tell which days are open.
#include "base/system/daily_market.h"

#include <ctime>

namespace kotir {

namespace {

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// `month` must already be within 1 to 12, since it indexes the table.
int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// The digits of text, none of them anything else; -1 otherwise.
int Digits(std::string_view text) {
  // Nothing here guards against overflow: the callers pass four digits at most. An empty text
  // would give 0.
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace

bool ParseIsoDate(std::string_view text, CivilDate& date) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  const int year = Digits(text.substr(0, 4));
  const int month = Digits(text.substr(5, 2));
  const int day = Digits(text.substr(8, 2));
  // The month is checked before DaysInMonth() uses it; the order of these tests matters. A part
  // that is no number arrives as -1 and fails its lower bound.
  if (year < 1 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) {
    return false;
  }
  date = {year, month, day};
  return true;
}

std::string FormatIsoDate(const CivilDate& date) {
  // Filled with '-', the text already has its separators at 4 and 7; the digits overwrite the
  // rest.
  std::string text(10, '-');
  auto put = [&text](size_t at, int value, int width) {
    // Filled from the last digit back, so short numbers get leading zeros: year 987 becomes
    // "0987".
    for (int i = width - 1; i >= 0; --i, value /= 10) {
      text[at + static_cast<size_t>(i)] = static_cast<char>('0' + value % 10);
    }
  };
  put(0, date.year, 4);
  put(5, date.month, 2);
  put(8, date.day, 2);
  return text;
}

// The proleptic Gregorian calendar counted in eras of 400 years, which repeat exactly.
int64_t DayNumber(const CivilDate& date) {
  // Years start in March here, which puts the leap day at the very end; January and February
  // belong to the year before.
  const int64_t year = date.year - (date.month <= 2 ? 1 : 0);
  // Division truncates towards zero, so negative years are shifted to round down: -1 gives era -1
  // and year 399 of it.
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int64_t year_of_era = year - era * 400;
  const int64_t month = date.month > 2 ? date.month - 3 : date.month + 9;
  // With March as 0, the fraction gives the days before the month: 31 for April, 61 for May.
  const int64_t day_of_year = (153 * month + 2) / 5 + date.day - 1;
  const int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  // An era has 146097 days, and 719468 is the count for 1970-01-01, which thus becomes day 0.
  return era * 146097 + day_of_era - 719468;
}

CivilDate DateOfDayNumber(int64_t day_number) {
  const int64_t z = day_number + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t day_of_era = z - era * 146097;
  // Takes the leap days out before dividing by 365. The era's last day, 146096, becomes 145999 and
  // so stays in year 399.
  const int64_t year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const int64_t day_of_year =
      day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  // Inverts the month formula of DayNumber(): day 30 is still March (0), day 31 is April (1).
  const int64_t month = (5 * day_of_year + 2) / 153;
  const int day = static_cast<int>(day_of_year - (153 * month + 2) / 5 + 1);
  const int civil_month = static_cast<int>(month < 10 ? month + 3 : month - 9);
  const int year = static_cast<int>(year_of_era + era * 400 + (civil_month <= 2 ? 1 : 0));
  return {year, civil_month, day};
}

CivilDate LocalDate() {
  std::tm local{};
  LocalTime(std::time(nullptr), local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

TimeOfDay DailyMarket(const CivilDate& date) {
  uint32_t hash = 2166136261U;
  for (const char c : FormatIsoDate(date)) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619U;
  }
  const uint32_t hundredths = hash % 8'640'000U;
  // The largest remainder, 8,639,999, gives 23:59:59.99.
  return {static_cast<int>(hundredths / 360'000), static_cast<int>(hundredths / 6000 % 60),
          static_cast<int>(hundredths / 100 % 60), static_cast<int>(hundredths % 100)};
}

}  // namespace kotir
