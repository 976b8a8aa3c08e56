// A game's result as the results-log tests write and read it: one fixed day and market, the
// profit and the recording the case is about. Header-only, as the tests that use it link no
// more than the results log.
#pragma once

#include <string>
#include <utility>

#include "results/results_log.h"

namespace kotir::testing {

inline GameResult SampleResult(double profit, std::string recording = {}) {
  GameResult r;
  r.date = "2026-12-24 12:34";
  r.market = {10, 20, 30, 40};
  r.days_played = 17;
  r.balance = 5000 + profit;
  r.profit = profit;
  r.recording = std::move(recording);
  return r;
}

}  // namespace kotir::testing
