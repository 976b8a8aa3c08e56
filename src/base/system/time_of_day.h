// The time of day as the programs take it on their command lines (HH:MM:SS.CC) and as the
// clock gives it, and the local date and time as the results log keeps it.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

namespace kotir {

struct TimeOfDay {
  int hour = 0, minute = 0, second = 0, hundredths = 0;
  friend bool operator==(const TimeOfDay&, const TimeOfDay&) = default;
};

// HH:MM:SS.CC, two digits each; false, with `time` untouched, for anything else.
bool ParseTimeOfDay(std::string_view text, TimeOfDay& time);

// The local time with hundredths of a second.
TimeOfDay LocalTimeOfDay();

// The local date and time of `when` (now, if not given): YYYY-MM-DD HH:MM.
std::string LocalDateTime(std::time_t when);
// localtime_r(), on every system.
void LocalTime(std::time_t when, std::tm& local);
std::string LocalDateTime();

}  // namespace kotir
