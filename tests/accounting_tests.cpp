// The order book: the cell commit, Recalculate's holdings, totals, cash flow, balance and
// profit on the two-day worked example, overselling and the edge cases of the accounts.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <functional>
#include <vector>

#include "game/accounting.h"
#include "game/main_routine.h"
#include "game/state/game_state.h"
#include "machine/seam/platform.h"
#include "support/test_device.h"

namespace kotir {
namespace {

using testing::RunOnDevice;

// Runs `body` in a fresh run in the state of day 1 of a new game, at the given prices.
void OnDayOne(const Array1<double, 4>& bid, const Array1<double, 4>& ask,
              const std::function<void()>& body) {
  RunOnDevice([&] {
    G.InitialSum = 5000;
    // Day zero's flow holds the starting capital, so a balance summed from day 0 comes to 5000
    // before any order is entered.
    G.DailyFlow[0] = G.InitialSum;
    G.Day = 1;
    G.MaxX = 639;  // as graphics start leaves them
    G.MaxY = 479;
    G.BidPrice = bid;
    G.AskPrice = ask;
    InitLayout();
    body();
  });
}

// A purchase is charged at the ask and a sale is credited at the bid. Ten shares of company 1 cost
// 10 * 44 = 440 on day 1 and bring 10 * 50 = 500 on day 2. The prices are whole numbers, and with
// quantities in halves and quarters the products stay exact in a double, which is why the tests
// can compare with EXPECT_EQ.
const Array1<double, 4> kBidDay1{40, 80, 100, 30};
const Array1<double, 4> kAskDay1{44, 88, 110, 33};
const Array1<double, 4> kBidDay2{50, 79, 90, 24};
const Array1<double, 4> kAskDay2{55, 87, 99, 26};

// The row counts from 1 and `expected` from 0, hence the shift. Columns 1 to 4 are the companies
// and column 5 is the total, so `expected` must have five entries; a shorter list would be read
// past its end.
void ExpectRow(const Array1<double, 5>& row, const std::vector<double>& expected,
               const char* what) {
  for (int c = 1; c <= 5; ++c) EXPECT_EQ(row[c], expected[c - 1]) << what << " column " << c;
}

// Takes four entries, one per company and without a total. A negative entry is legal, as an
// oversold company has a holding below zero.
void ExpectHolding(const std::vector<double>& expected) {
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(G.Holding[i], expected[i - 1]) << "company " << i;
}

// What NewDay does to the accounts, without drawing a new quote.
void OpenNextDay(const Array1<double, 4>& bid, const Array1<double, 4>& ask) {
  // The day moves on before Recalculate runs, so that the new day's flow is written and the closed
  // day's stays as it was.
  ++G.Day;
  // Yesterday's closing holdings become today's opening ones. This has to come before Recalculate,
  // which rebuilds Holding from HeldAtDayStart and today's orders; copied afterwards, yesterday's
  // purchases would be lost.
  G.HeldAtDayStart = G.Holding;
  G.BidPrice = bid;
  G.AskPrice = ask;
  // Orders left in the table would count a second time, in the new day's holdings and in its flow.
  G.OrderQty = {};
  G.OrderSum = {};
  Recalculate();
}

TEST(Recalculate, TwoDayWorkedExampleWithTheOversoldStateOnTheWay) {
  OnDayOne(kBidDay1, kAskDay1, [] {
    Recalculate();
    EXPECT_EQ(G.Balance, 5000);
    EXPECT_EQ(G.Profit, 0);

    // Ten at 44 and twenty at 33 cost 440 + 660 = 1100, which takes the balance from 5000 to 3900.
    CommitCell(BuyRow, 1, 10);
    Recalculate();
    CommitCell(BuyRow, 4, 20);
    Recalculate();
    ExpectRow(G.OrderQty[BuyRow], {10, 0, 0, 20, 30}, "day 1 buy qty");
    ExpectRow(G.OrderSum[BuyRow], {440, 0, 0, 660, 1100}, "day 1 buy sum");
    ExpectRow(G.OrderQty[SellRow], {0, 0, 0, 0, 0}, "day 1 sell qty");
    ExpectRow(G.OrderSum[SellRow], {0, 0, 0, 0, 0}, "day 1 sell sum");
    ExpectHolding({10, 0, 0, 20});
    EXPECT_EQ(G.OversoldCompany, 0);
    EXPECT_EQ(G.DailyFlow[1], -1100);
    EXPECT_EQ(G.Balance, 3900);
    // Profit is the balance less the initial sum. The shares held add nothing to it, so buying
    // alone shows as a loss of the whole price.
    EXPECT_EQ(G.Profit, -1100);

    // A day without orders keeps the balance.
    OpenNextDay(kBidDay2, kAskDay2);
    ExpectHolding({10, 0, 0, 20});
    EXPECT_EQ(G.DailyFlow[2], 0);
    EXPECT_EQ(G.Balance, 3900);

    CommitCell(BuyRow, 2, 5);
    Recalculate();
    CommitCell(SellRow, 1, 10);
    Recalculate();
    // Sells 25 of the 20 held. The sale is flagged but still booked in full: 500 + 600 received
    // less 435 paid gives a flow of 665 and a balance of 3900 + 665 = 4565.
    CommitCell(SellRow, 4, 25);
    Recalculate();
    EXPECT_EQ(G.Holding[4], -5);
    EXPECT_EQ(G.OversoldCompany, 4);
    EXPECT_EQ(G.OrderSum[SellRow][4], 600);
    EXPECT_EQ(G.OrderSum[SellRow][TotalColumn], 1100);
    EXPECT_EQ(G.DailyFlow[2], 665);
    EXPECT_EQ(G.Balance, 4565);
    EXPECT_EQ(G.Profit, -435);

    // Entering 20 over the 25 clears the warning and brings the sale down to 20 * 24 = 480. The
    // flow becomes 980 - 435 = 545 and the balance 4445, worked out afresh with no trace of the
    // oversold state.
    CommitCell(SellRow, 4, 20);
    Recalculate();
    ExpectRow(G.OrderQty[BuyRow], {0, 5, 0, 0, 5}, "day 2 buy qty");
    ExpectRow(G.OrderSum[BuyRow], {0, 435, 0, 0, 435}, "day 2 buy sum");
    ExpectRow(G.OrderQty[SellRow], {10, 0, 0, 20, 30}, "day 2 sell qty");
    ExpectRow(G.OrderSum[SellRow], {500, 0, 0, 480, 980}, "day 2 sell sum");
    ExpectHolding({0, 5, 0, 0});
    EXPECT_EQ(G.OversoldCompany, 0);
    EXPECT_EQ(G.DailyFlow[1], -1100) << "a closed day is never written again";
    EXPECT_EQ(G.DailyFlow[2], 545);
    EXPECT_EQ(G.Balance, 4445);
    EXPECT_EQ(G.Profit, -555);
  });
}

TEST(CommitCell, SetsTheQuantityAndItsSumAtTheRowsPriceAndNothingElse) {
  OnDayOne(kBidDay1, kAskDay1, [] {
    // Marker values in the total column: they must survive the commits below, since a commit
    // writes one company's cell and leaves the totals alone.
    G.OrderQty[BuyRow][TotalColumn] = 7;
    G.OrderSum[BuyRow][TotalColumn] = 7;
    CommitCell(BuyRow, 4, 2.5);
    EXPECT_EQ(G.OrderQty[BuyRow][4], 2.5);
    EXPECT_EQ(G.OrderSum[BuyRow][4], 82.5);
    // The sell row takes the bid, 1.5 * 100 = 150; at the ask it would be 165.
    CommitCell(SellRow, 3, 1.5);
    EXPECT_EQ(G.OrderQty[SellRow][3], 1.5);
    EXPECT_EQ(G.OrderSum[SellRow][3], 150);
    // A new quantity replaces the old one.
    CommitCell(BuyRow, 4, 1);
    EXPECT_EQ(G.OrderQty[BuyRow][4], 1);
    EXPECT_EQ(G.OrderSum[BuyRow][4], 33);
    // The totals are Recalculate's.
    EXPECT_EQ(G.OrderQty[BuyRow][TotalColumn], 7);
    EXPECT_EQ(G.OrderSum[BuyRow][TotalColumn], 7);
    for (int c = 1; c <= 3; ++c) EXPECT_EQ(G.OrderQty[BuyRow][c], 0) << c;
    EXPECT_EQ(G.OrderQty[SellRow][4], 0);
  });
}

TEST(Recalculate, FractionalPurchaseCostsItsExactPrice) {
  OnDayOne(kBidDay1, kAskDay1, [] {
    // Quantities may be fractional and nothing is rounded to whole shares or whole money: 2.5 * 33
    // = 82.5, leaving 4917.5.
    CommitCell(BuyRow, 4, 2.5);
    Recalculate();
    EXPECT_EQ(G.OrderSum[BuyRow][4], 82.5);
    EXPECT_EQ(G.OrderSum[BuyRow][TotalColumn], 82.5);
    EXPECT_EQ(G.OrderQty[BuyRow][TotalColumn], 2.5);
    EXPECT_EQ(G.Holding[4], 2.5);
    EXPECT_EQ(G.Balance, 4917.5);
    EXPECT_EQ(G.Profit, -82.5);
  });
}

TEST(Recalculate, OversoldCompanyIsTheHighestBelowZeroAndExactSalesAreAllowed) {
  OnDayOne(kBidDay1, kAskDay1, [] {
    // Opening holdings are set directly, which spares the test an earlier day of purchases.
    G.HeldAtDayStart = {10, 0, 2, 0};
    struct Step {
      int row, col;
      double qty;
      int oversold;
      double holding;  // of the committed column
    };
    // The steps build on one another, so their order matters. At the third, company 2 is still at
    // -0.5 from the second while company 3 falls to 2 - 3 = -1, and the higher number is reported;
    // once 3 is corrected, the report goes back to 2.
    const std::vector<Step> steps = {
        {SellRow, 1, 10, 0, 0},      // exactly what is held
        {SellRow, 2, 0.5, 2, -0.5},  // half a share not held
        {SellRow, 3, 3, 3, -1},      // 2 and 3 both oversold: the higher
        {SellRow, 3, 2, 2, 0},       // 3 corrected
        {BuyRow, 2, 0.5, 0, 0},      // 2 covered by a purchase
        {SellRow, 1, 10.25, 1, -0.25},
    };
    for (const Step& s : steps) {
      CommitCell(s.row, s.col, s.qty);
      Recalculate();
      EXPECT_EQ(G.OversoldCompany, s.oversold) << "after " << s.qty << " in column " << s.col;
      EXPECT_EQ(G.Holding[s.col], s.holding) << "after " << s.qty << " in column " << s.col;
    }
  });
}

TEST(Recalculate, RebuildsEverythingFromTheQuantitiesAndNeverAccumulates) {
  OnDayOne(kBidDay1, kAskDay1, [] {
    G.DailyFlow[1] = 999;  // stale values of every derived field
    G.Balance = -1e6;
    G.Profit = 1e6;
    G.Holding = {7, 7, 7, 7};
    G.OversoldCompany = 3;
    G.OrderSum[BuyRow] = {1, 2, 3, 4, 5};
    G.OrderSum[SellRow] = {1, 2, 3, 4, 5};
    G.OrderQty[BuyRow][TotalColumn] = 50;
    G.OrderQty[SellRow][TotalColumn] = 50;
    // The one real input. It is written past CommitCell, so the sum of 3 * 44 = 132 can come from
    // nowhere but Recalculate.
    G.OrderQty[BuyRow][1] = 3;
    // The first pass must overwrite the stale values, and the later ones must change nothing. If
    // the flow were added again, the second pass would show 4736 in place of 4868.
    for (int repeat = 1; repeat <= 3; ++repeat) {
      Recalculate();
      ExpectRow(G.OrderQty[BuyRow], {3, 0, 0, 0, 3}, "buy qty");
      ExpectRow(G.OrderSum[BuyRow], {132, 0, 0, 0, 132}, "buy sum");
      ExpectRow(G.OrderQty[SellRow], {0, 0, 0, 0, 0}, "sell qty");
      ExpectRow(G.OrderSum[SellRow], {0, 0, 0, 0, 0}, "sell sum");
      ExpectHolding({3, 0, 0, 0});
      EXPECT_EQ(G.OversoldCompany, 0);
      EXPECT_EQ(G.DailyFlow[1], -132);
      EXPECT_EQ(G.Balance, 4868);
      EXPECT_EQ(G.Profit, -132);
    }
  });
}

TEST(Recalculate, BalanceSumsEveryDayFromDayZeroAndChangesOnlyTodaysFlow) {
  OnDayOne(kBidDay1, kAskDay1, [] {
    G.Day = 4;
    G.DailyFlow[1] = -1000;
    G.DailyFlow[2] = 250.5;
    G.DailyFlow[3] = -0.5;
    // A sum that ran on past today would take this in and miss the expected balance by 12345.
    G.DailyFlow[5] = 12345;  // after today: not counted
    G.HeldAtDayStart = {0, 0, 0, 10};
    // Ten at the bid of 30 bring 300 today, so the balance is 5000 - 1000 + 250.5 - 0.5 + 300 =
    // 4550.
    CommitCell(SellRow, 4, 10);
    Recalculate();
    EXPECT_EQ(G.DailyFlow[4], 300);
    EXPECT_EQ(G.Balance, 5000 - 1000 + 250.5 - 0.5 + 300);
    EXPECT_EQ(G.Profit, G.Balance - 5000);
    EXPECT_EQ(G.DailyFlow[1], -1000);
    EXPECT_EQ(G.DailyFlow[2], 250.5);
    EXPECT_EQ(G.DailyFlow[3], -0.5);
    EXPECT_EQ(G.DailyFlow[5], 12345);
  });
}

// The order of the sum shows in its last bits: 1e16 + 1 + 1 is not 1e16 + 2. However the days
// before change between two commits, or the game changes under them, the balance is their sum
// from day 0 in order, as if summed afresh each time.
TEST(Recalculate, BalanceIsTheInOrderSumWhateverChangedBeforeToday) {
  OnDayOne(kBidDay1, kAskDay1, [] {
    auto in_order = [] {
      double sum = 0;
      for (int k = 0; k <= G.Day; ++k) sum = G.DailyFlow[k] + sum;
      return sum;
    };
    const struct {
      const char* what;
      std::function<void()> change;
    } kChanges[] = {
        {"nothing", [] {}},
        {"a large first day", [] { G.DailyFlow[0] = 1e16; }},
        {"small days after it", [] { G.DailyFlow[1] = G.DailyFlow[2] = 1; }},
        {"today", [] { G.DailyFlow[3] = 7; }},
        {"a day before today", [] { G.DailyFlow[1] = 2; }},
        {"minus zero", [] { G.DailyFlow[0] = -0.0, G.DailyFlow[1] = G.DailyFlow[2] = -0.0; }},
        {"one day later", [] { ++G.Day, G.DailyFlow[3] = 1e16; }},
        {"back to day 0", [] { G.Day = 0; }},
        {"a new game", [] { G.DailyFlow = {}, G.DailyFlow[0] = 5000, G.Day = 3; }},
    };
    G.Day = 3;
    for (const auto& c : kChanges) {
      SCOPED_TRACE(c.what);
      c.change();
      const std::array<double, 501> flows_before = G.DailyFlow;
      Recalculate();
      const double want = in_order();
      EXPECT_EQ(std::bit_cast<uint64_t>(G.Balance), std::bit_cast<uint64_t>(want))
          << G.Balance << " for " << want;
      // Only today's flow is the day's own to change.
      for (int k = 0; k < G.Day; ++k) EXPECT_EQ(G.DailyFlow[k], flows_before[k]) << "day " << k;
    }
  });
}

TEST(Recalculate, LeavesEditColAsFoundAndRedrawsTheTable) {
  OnDayOne(kBidDay1, kAskDay1, [] {
    for (int col = 1; col <= 4; ++col) {
      // Trying all four columns catches a Recalculate that leaves some fixed column behind, which
      // could match a single tried value by chance.
      G.EditCol = static_cast<int16_t>(col);
      Recalculate();
      EXPECT_EQ(G.EditCol, col);
    }
    // The buy quantity cell of company 1 shows its value in the panel colour.
    Gfx().Clear();
    // The picture has just been cleared, so the pixels counted below come from the calls that
    // follow.
    CommitCell(BuyRow, 1, 1);
    Recalculate();
    int lit = 0;
    for (int y = G.OrderRowY[BuyRow]; y < G.OrderRowY[BuyRow] + 8; ++y) {
      for (int x = G.ColumnX[1]; x < G.ColumnX[1] + 56; ++x) {
        lit += Gfx().pixel(x, y) == GameState::BackColor[1];
      }
    }
    // Any lit pixel will do: the check is that the cell was drawn, not how its digits look.
    EXPECT_GT(lit, 0);
  });
}

}  // namespace
}  // namespace kotir
