// The line a player shares after a game of a date's market: the game, the date, the days, and
// what the 5000 $ became, in the game's language, so that friends can compare one day's games.
#pragma once

#include <string>

#include "base/text/language.h"
#include "results/results_log.h"

namespace kotir {

// For a result with its daily date; empty for any other game, which nobody else can play.
std::string ShareText(const GameResult& result, Language language);

// "1 день", "2 дня", "5 дней", "1 day", "2 days".
std::string DaysText(int days, Language language);

}  // namespace kotir
