// The game driver: the program from the title picture to the results screen, the opening of
// each trading day and the layout of the trading table.
#include "game/main_routine.h"

#include "game/accounting.h"
#include "game/prices.h"
#include "game/results.h"
#include "game/state/game_state.h"
#include "game/trade_day.h"
#include "screen/displays.h"
#include "screen/formats.h"
#include "screen/layout.h"
#include "startup/graphics_start.h"
#include "startup/title.h"

namespace kotir {

void KotirMain() {
  ShowTitle();
  InitGraphics();

  G.Day = 0;
  G.InitialSum = 5000;
  G.Balance = 0;
  for (int i = 1; i <= CompanyCount; ++i) {
    G.Holding[i] = 0;
    G.HeldAtDayStart[i] = 0;
  }
  G.Profit = 0;
  for (int r = BuyRow; r <= SellRow; ++r) {
    for (int c = 1; c <= TotalColumn; ++c) {
      G.OrderQty[r][c] = 0;
      G.OrderSum[r][c] = 0;
    }
  }
  for (double& flow : G.DailyFlow) flow = 0;
  G.DailyFlow[0] = G.InitialSum;
  for (int k = 1; k <= 3; ++k) G.ChartPrevY[k] = 0;
  InitLayout();
  G.ChartPage = 0;
  G.TickerCounter = 0;

  // Drawn while Day is still 0: its quote is the day-0 quote that day 1's changes refer to.
  DrawTradingScreen(UpdatePrices);

  G.Day = 1;
  while (G.Day <= kLastDay) {
    NewDay();
    G.FieldModified = 0;
    TradeDay();
    ++G.Day;
  }
  // 501 means TradeDay ended the game and has set DaysPlayed itself.
  if (G.Day == kLastDay + 1) G.DaysPlayed = kLastDay;
  ShowResults();
}

void NewDay() {
  for (int i = 1; i <= CompanyCount; ++i) G.HeldAtDayStart[i] = G.Holding[i];
  UpdatePrices();
  for (int r = BuyRow; r <= SellRow; ++r) {
    for (int c = 1; c <= TotalColumn; ++c) {
      G.OrderQty[r][c] = 0;
      G.OrderSum[r][c] = 0;
    }
  }
  Recalculate();
  ShowProfit();
  ShowBalance();
  G.EditCol = 1;
  G.EditText = QuantityText(G.OrderQty[BuyRow][1]);
  G.CursorPos = 1;
  DrawEditField(BuyRow);
}

void InitLayout() {
  G.HoldingRowY = 233;
  G.AskRowY = G.HoldingRowY - 24;
  G.BidRowY = G.AskRowY - 19;
  G.ColumnX[1] = 128;
  for (int i = 2; i <= 5; ++i) G.ColumnX[i] = G.ColumnX[i - 1] + 80 + 30;
  // The total column stands closer to the screen's right edge than the company columns.
  G.ColumnX[5] -= 13;
  G.OrderRowY[1] = 275;
  G.OrderRowY[2] = G.OrderRowY[1] + 40;
  G.TickerFrom = 1;
  G.TickerTo = 10;
  for (int i = 1; i <= CompanyCount; ++i) G.PrevBid[i] = G.BasePrice[i];
}

}  // namespace kotir
