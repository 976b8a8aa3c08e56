// Parsing HH:MM:SS.CC, and the local clock.
#include "base/system/time_of_day.h"

#include <ctime>

namespace kotir {

namespace {

// Two decimal digits and nothing else, at most `highest`; -1 otherwise.
int TwoDigits(std::string_view text, int highest) {
  // The length is settled first, so both characters read below exist.
  if (text.size() != 2) return -1;
  for (const char c : text) {
    if (c < '0' || c > '9') return -1;
  }
  const int value = (text[0] - '0') * 10 + (text[1] - '0');
  return value <= highest ? value : -1;
}

}  // namespace

bool ParseTimeOfDay(std::string_view text, TimeOfDay& time) {
  // With the length and the separators fixed, every substr() below is in range and two characters
  // long.
  if (text.size() != 11 || text[2] != ':' || text[5] != ':' || text[8] != '.') return false;
  const int hour = TwoDigits(text.substr(0, 2), 23);
  const int minute = TwoDigits(text.substr(3, 2), 59);
  // A leap second written as 60 is refused.
  const int second = TwoDigits(text.substr(6, 2), 59);
  const int hundredths = TwoDigits(text.substr(9, 2), 99);
  if (hour < 0 || minute < 0 || second < 0 || hundredths < 0) return false;
  time = {hour, minute, second, hundredths};
  return true;
}

void LocalTime(std::time_t when, std::tm& local) {
#ifdef _WIN32
  // The Windows function takes its arguments in the opposite order to localtime_r().
  localtime_s(&local, &when);
#else
  localtime_r(&when, &local);
#endif
}

TimeOfDay LocalTimeOfDay() {
  // Seconds and hundredths come from one reading of the clock, so they cannot disagree around a
  // change of second.
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  std::tm local{};
  LocalTime(now.tv_sec, local);
  // Nanoseconds are cut, not rounded: 999,999,999 gives 99, never 100.
  return {local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(now.tv_nsec / 10'000'000)};
}

std::string LocalDateTime(std::time_t when) {
  std::tm local{};
  LocalTime(when, local);
  // The text takes 16 characters and a terminating null for a four-digit year, well within the
  // buffer.
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
  return text;
}

std::string LocalDateTime() { return LocalDateTime(std::time(nullptr)); }

}  // namespace kotir
