// The order book's and the accounting's rules, as the game's own description gives them: the
// totals, the money of each cell, the holdings, the oversold company, the day's cash flow,
// the balance and the profit; the quote and the opening holdings fixed for a day; closed days
// never rewritten; and the three ways a game may end.
#include "soak/state_checks.h"

#include <cmath>
#include <cstdio>

namespace kotir::soak {

namespace {

constexpr size_t kFaultsKept = 20;
constexpr double kInitialSum = 5000;
// Eight digits at most: seven typed ones, and one more where a digit typed at position 7
// replaces the point of a reloaded six-digit quantity ("995772.0" becomes "99577210").
constexpr double kMaxQuantity = 1e8;
constexpr uint8_t kF2Code = 60, kF10Code = 68;

std::string Num(double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

bool Bankrupt(const GameState& g) { return g.Balance < 0 && -g.Balance > g.InitialSum; }

// Round halves away from zero, as the game rounds.
double Round(double x) { return std::round(x); }

}  // namespace

void StateChecker::Expect(bool holds, const std::string& what) {
  if (holds) return;
  ++fault_count_;
  if (faults_.size() < kFaultsKept) {
    faults_.push_back("state " + std::to_string(states_) + ", day " + std::to_string(day_) + ": " +
                      what);
  }
}

void StateChecker::Check(const GameState& g) {
  ++states_;
  day_ = g.Day;
  if (g.Day == 0) {
    // The title: start-up has not given the fields their start values yet.
    Expect(!ended_ && last_day_ == 0, "back to day 0 after trading");
    Expect(g.InitialSum == 0 && g.Balance == 0 && g.Profit == 0, "money before the start");
    return;
  }
  if (g.Day >= 500) {
    CheckEnd(g);
    return;
  }
  Expect(!ended_, "trading again after the end");
  Expect(g.Day >= last_day_ && g.Day <= last_day_ + 1,
         "day " + std::to_string(g.Day) + " after day " + std::to_string(last_day_));
  CheckTrading(g, g.Day);
  if (g.Day != last_day_) {
    CheckNewDay(g);
  } else {
    CheckSameDay(g);
  }
  last_day_ = g.Day;
}

void StateChecker::CheckTrading(const GameState& g, int day) {
  Expect(g.EditCol >= 1 && g.EditCol <= 4, "EditCol " + std::to_string(g.EditCol));
  Expect(g.CursorPos >= 1 && g.CursorPos <= 7, "CursorPos " + std::to_string(g.CursorPos));
  Expect(g.FieldModified == 0 || g.FieldModified == 1, "FieldModified not 0 or 1");
  for (int i = 1; i <= CompanyCount; ++i) {
    const double base = GameState::BasePrice[i];
    const double bid = g.BidPrice[i];
    Expect(bid == Round(bid) && bid >= Round(0.5 * base) && bid <= Round(1.5 * base),
           "BidPrice[" + std::to_string(i) + "] " + Num(bid));
    Expect(g.AskPrice[i] == std::floor((11 * bid + 5) / 10),
           "AskPrice[" + std::to_string(i) + "] " + Num(g.AskPrice[i]) + " for bid " + Num(bid));
    Expect(g.PrevBid[i] == bid, "PrevBid is not the day's bid");
    Expect(g.HeldAtDayStart[i] >= 0, "a day began with a negative holding");
  }
  CheckBook(g, day);
  Expect(g.Profit == g.Balance - g.InitialSum,
         "Profit " + Num(g.Profit) + " is not Balance " + Num(g.Balance) + " - InitialSum");
}

void StateChecker::CheckBook(const GameState& g, int day) {
  Expect(g.InitialSum == kInitialSum && g.DailyFlow[0] == kInitialSum, "initial sum changed");
  int oversold = 0;
  for (int i = 1; i <= CompanyCount; ++i) {
    const double holding = (g.HeldAtDayStart[i] + g.OrderQty[BuyRow][i]) - g.OrderQty[SellRow][i];
    Expect(g.Holding[i] == holding, "Holding[" + std::to_string(i) + "] " + Num(g.Holding[i]) +
                                        " is not start " + Num(g.HeldAtDayStart[i]) + " + bought " +
                                        Num(g.OrderQty[BuyRow][i]) + " - sold " +
                                        Num(g.OrderQty[SellRow][i]));
    if (g.Holding[i] < 0) oversold = i;
  }
  Expect(g.OversoldCompany == oversold, "OversoldCompany " + std::to_string(g.OversoldCompany) +
                                            ", not " + std::to_string(oversold));
  for (int row : {BuyRow, SellRow}) {
    const Array1<double, 4>& price = row == BuyRow ? g.AskPrice : g.BidPrice;
    const std::string name = row == BuyRow ? "buy" : "sell";
    double qty_total = 0, sum_total = 0;
    for (int i = 1; i <= CompanyCount; ++i) {
      const double qty = g.OrderQty[row][i];
      Expect(qty >= 0 && qty < kMaxQuantity, name + " quantity " + Num(qty));
      Expect(
          g.OrderSum[row][i] == qty * price[i],
          name + " sum " + Num(g.OrderSum[row][i]) + " is not " + Num(qty) + " x " + Num(price[i]));
      // In the order the accounting adds them, so that the totals agree to the last bit.
      sum_total = qty * price[i] + sum_total;
      qty_total = qty + qty_total;
    }
    Expect(g.OrderQty[row][TotalColumn] == qty_total, name + " quantity total " +
                                                          Num(g.OrderQty[row][TotalColumn]) +
                                                          " is not " + Num(qty_total));
    Expect(
        g.OrderSum[row][TotalColumn] == sum_total,
        name + " money total " + Num(g.OrderSum[row][TotalColumn]) + " is not " + Num(sum_total));
  }
  Expect(g.DailyFlow[day] == g.OrderSum[SellRow][TotalColumn] - g.OrderSum[BuyRow][TotalColumn],
         "DailyFlow of the day " + Num(g.DailyFlow[day]) + " is not receipts - expenses");
  double balance = 0;
  for (int k = 0; k <= day; ++k) balance = g.DailyFlow[k] + balance;
  Expect(g.Balance == balance,
         "Balance " + Num(g.Balance) + " is not the sum of the days' flows " + Num(balance));
  for (int k = day + 1; k <= 500; ++k) {
    if (g.DailyFlow[k] != 0) {
      Expect(false, "DailyFlow of day " + std::to_string(k) + " set before its time");
      break;
    }
  }
  // A closed day keeps the flow it was closed with.
  for (int k = 1; k < day; ++k) {
    if (!closed_flow_[k]) closed_flow_[k] = g.DailyFlow[k];
    Expect(g.DailyFlow[k] == *closed_flow_[k],
           "DailyFlow of closed day " + std::to_string(k) + " changed");
  }
}

void StateChecker::CheckNewDay(const GameState& g) {
  // A day opens with empty tables, the holdings of the day before and the field on the buy
  // cell of company 1; a day can only have been closed without bankruptcy.
  for (int row : {BuyRow, SellRow}) {
    for (int j = 1; j <= TotalColumn; ++j) {
      Expect(g.OrderQty[row][j] == 0 && g.OrderSum[row][j] == 0, "a day opened with orders");
    }
  }
  for (int i = 1; i <= CompanyCount; ++i) {
    Expect(g.Holding[i] == g.HeldAtDayStart[i], "a day opened with holdings moved");
  }
  Expect(g.DailyFlow[g.Day] == 0, "a day opened with a cash flow");
  Expect(g.EditCol == 1 && g.CursorPos == 1, "a day opened with the field elsewhere");
  Expect(g.FieldModified == 0, "a day opened with the field modified");
  Expect(!Bankrupt(g), "the game went on after a bankrupt close");
  day_bid_ = g.BidPrice;
  day_ask_ = g.AskPrice;
  day_held_ = g.HeldAtDayStart;
}

void StateChecker::CheckSameDay(const GameState& g) {
  for (int i = 1; i <= CompanyCount; ++i) {
    Expect(g.BidPrice[i] == day_bid_[i] && g.AskPrice[i] == day_ask_[i],
           "the quote changed within the day");
    Expect(g.HeldAtDayStart[i] == day_held_[i], "the opening holdings changed within the day");
  }
}

void StateChecker::CheckEnd(const GameState& g) {
  const bool first = !ended_;
  ended_ = true;
  const int days = g.DaysPlayed;
  Expect(days >= 1 && days <= kLastDay, "DaysPlayed " + std::to_string(days));
  if (days < 1 || days > kLastDay) return;
  Expect(!first || days == last_day_, "DaysPlayed " + std::to_string(days) +
                                          " after trading up to day " + std::to_string(last_day_));
  CheckBook(g, days);
  // The results show a negative profit as 0.
  const double profit = g.Balance - g.InitialSum;
  Expect(g.Profit == (profit < 0 ? 0 : profit), "Profit at the end " + Num(g.Profit));
  Expect(g.OversoldCompany == 0, "the game ended while a company was oversold");
  if (g.Day == 500) {
    Expect(days == kLastDay && g.LastKey == kF2Code && !Bankrupt(g),
           "Day 500 without day 499 closed");
  } else {
    Expect(g.Day == 501, "Day " + std::to_string(g.Day) + " at the end");
    Expect(
        (g.LastKey == kF10Code) || (g.LastKey == kF2Code && Bankrupt(g)),
        "the game ended with key " + std::to_string(g.LastKey) + " and balance " + Num(g.Balance));
  }
}

}  // namespace kotir::soak
