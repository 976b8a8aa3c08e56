// The day's window.
#include "board/day_window.h"

namespace kotir {

namespace {
// Turns both dates into day numbers and takes a game's age in days, -1 to 2 inclusive, as open.
constexpr int64_t kDaysOpenAfter = 2;
constexpr int64_t kDaysOpenBefore = 1;
}  // namespace

DayVerdict DayOpen(const CivilDate& game_date, const CivilDate& today) {
  const int64_t age = DayNumber(today) - DayNumber(game_date);
  // An age of exactly 2 is still open; 3 is closed.
  if (age > kDaysOpenAfter) return DayVerdict::Closed;
  if (age < -kDaysOpenBefore) return DayVerdict::NotYetOpen;
  return DayVerdict::Open;
}

}  // namespace kotir
