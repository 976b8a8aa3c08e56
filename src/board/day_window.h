// Which days' boards take games: a day's from its own date until two days after it, by the
// server's local date, and none after tomorrow's (a player whose date is ahead of the server's
// may already be playing it).
#pragma once

#include "base/system/daily_market.h"

namespace kotir {

enum class DayVerdict { Open, Closed, NotYetOpen };

DayVerdict DayOpen(const CivilDate& game_date, const CivilDate& today);

}  // namespace kotir
