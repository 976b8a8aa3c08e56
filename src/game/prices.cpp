// The daily quote: the game's 32-bit congruential generator, the clamped shock drawn from it
// and the quote of each company with its displays.
#include "game/prices.h"

#include <cmath>

#include "game/game_state.h"
#include "platform/interface/platform.h"
#include "screen/displays.h"

namespace kotir {

uint32_t RandomSeed = 0;

namespace {
constexpr uint32_t kMultiplier = 134775813;  // 08088405h
constexpr double kTwoTo32 = 4294967296.0;
}  // namespace

void Randomize() {
  const TimeOfDay now = ActiveDevice().ReadTimeOfDay();
  RandomSeed = (static_cast<uint32_t>(now.second) << 24) +
               (static_cast<uint32_t>(now.hundredths) << 16) +
               (static_cast<uint32_t>(now.hour) << 8) + static_cast<uint32_t>(now.minute);
}

double Random() {
  RandomSeed = RandomSeed * kMultiplier + 1;  // unsigned: wraps modulo 2^32
  return RandomSeed / kTwoTo32;
}

double NormalShock() {
  double s = 0;
  for (int k = 1; k <= 12; ++k) s = Random() + s;
  double x = s - 6;
  if (x > 1) x = 1;
  if (x < -1) x = -1;
  return x;
}

void UpdatePrices() {
  ShowDay();
  for (int i = 1; i <= CompanyCount; ++i) {
    G.Shock[i] = NormalShock();
    G.BidPrice[i] = std::round((G.Shock[i] * 0.5 + 1) * G.BasePrice[i]);
    if (G.BidPrice[i] < 0) G.BidPrice[i] = 0;
    ShowBidPrice(i);
    // Measured against the larger price, so that a rise and the same fall show the same size.
    const double larger = G.BidPrice[i] > G.PrevBid[i] ? G.BidPrice[i] : G.PrevBid[i];
    const double change_percent = std::round((G.BidPrice[i] - G.PrevBid[i]) * 100 / larger);
    ShowChange(i, change_percent);
    G.PrevBid[i] = G.BidPrice[i];
  }
  for (int i = 1; i <= CompanyCount; ++i) {
    G.AskPrice[i] = std::round(G.BidPrice[i] * 1.1);
    if (G.AskPrice[i] < 0) G.AskPrice[i] = 0;
    ShowAskPrice(i);
  }
}

}  // namespace kotir
