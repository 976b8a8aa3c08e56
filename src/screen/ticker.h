// The help ticker and the oversell warning in the ticker box.
#pragma once

#include <string>

#include "game/state/game_state.h"

namespace kotir {

inline constexpr int kPollsPerTickerStep = 20000;

// The ticker's next step: the window on the help text drawn, then moved on by one.
void StepTicker();

// One poll of the key-wait loop; draws on every 20000th, then 19999th. Inline, as the loop
// polls some hundred thousand times a second and nearly every poll only counts.
inline void ShowTicker() {
  if (++G.TickerCounter == kPollsPerTickerStep) StepTicker();
}

// The company's name from its panel's lines, as one reads them: "Bank of America".
std::string CompanyName(int company);

void OversellWarning();
// A new trading screen holds no warning of a game before it.
void ForgetWarning();

}  // namespace kotir
