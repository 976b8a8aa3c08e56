// The daily quote of each company, drawn from the game's generator, with its displays.
#include "game/prices.h"

#include <cmath>

#include "game/state/game_state.h"
#include "game/state/random.h"
#include "screen/displays.h"

namespace kotir {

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
