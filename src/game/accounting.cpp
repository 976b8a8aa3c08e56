// The order book: holdings, totals, the day's cash flow, the balance and the profit, always
// recomputed whole from the committed order tables.
#include "game/accounting.h"

#include <array>
#include <cstring>

#include "game/state/game_state.h"
#include "screen/displays.h"

namespace kotir {

namespace {

// The sum of the days before today, made as the game makes it, kept with the flows it was made
// of: a day's many recalculations then add today's flow to it alone, the same bits as summing
// from day 0 each time. One a thread, as each thread plays a game of its own.
struct EarlierDays {
  int day = -1;
  std::array<double, 501> flows{};
  double sum = 0;
};
constinit thread_local EarlierDays earlier_days;

double SumBeforeToday() {
  EarlierDays& earlier = earlier_days;
  const auto days = static_cast<size_t>(G.Day);
  if (earlier.day != G.Day ||
      std::memcmp(earlier.flows.data(), G.DailyFlow.data(), days * sizeof(double)) != 0) {
    double sum = 0;
    for (size_t k = 0; k < days; ++k) sum = G.DailyFlow[k] + sum;
    std::memcpy(earlier.flows.data(), G.DailyFlow.data(), days * sizeof(double));
    earlier.day = G.Day;
    earlier.sum = sum;
  }
  return earlier.sum;
}

}  // namespace

void Recalculate() {
  const int16_t edit_col = G.EditCol;
  G.OversoldCompany = 0;
  // Upward and overwriting, so the highest-numbered oversold company is the one kept.
  for (int i = 1; i <= CompanyCount; ++i) {
    G.Holding[i] = (G.HeldAtDayStart[i] + G.OrderQty[BuyRow][i]) - G.OrderQty[SellRow][i];
    if (G.Holding[i] < 0) G.OversoldCompany = static_cast<int16_t>(i);
  }
  auto& buy_qty = G.OrderQty[BuyRow];
  auto& buy_sum = G.OrderSum[BuyRow];
  auto& sell_qty = G.OrderQty[SellRow];
  auto& sell_sum = G.OrderSum[SellRow];
  buy_sum[TotalColumn] = 0;
  buy_qty[TotalColumn] = 0;
  sell_sum[TotalColumn] = 0;
  sell_qty[TotalColumn] = 0;
  for (int i = 1; i <= CompanyCount; ++i) {
    buy_sum[TotalColumn] = buy_qty[i] * G.AskPrice[i] + buy_sum[TotalColumn];
    buy_sum[i] = buy_qty[i] * G.AskPrice[i];
    buy_qty[TotalColumn] = buy_qty[i] + buy_qty[TotalColumn];
    sell_sum[TotalColumn] = sell_qty[i] * G.BidPrice[i] + sell_sum[TotalColumn];
    sell_sum[i] = sell_qty[i] * G.BidPrice[i];
    sell_qty[TotalColumn] = sell_qty[i] + sell_qty[TotalColumn];
  }
  G.DailyFlow[G.Day] = sell_sum[TotalColumn] - buy_sum[TotalColumn];
  // Summed from day 0 in order every time, never updated by difference.
  G.Balance = G.DailyFlow[G.Day] + SumBeforeToday();
  G.Profit = G.Balance - G.InitialSum;
  ShowOrderTable();
  G.EditCol = edit_col;
}

void CommitCell(int row, int col, double q) {
  G.OrderQty[row][col] = q;
  if (row == BuyRow) G.OrderSum[BuyRow][col] = q * G.AskPrice[col];
  if (row == SellRow) G.OrderSum[SellRow][col] = q * G.BidPrice[col];
}

}  // namespace kotir
