// The game driver: the layout, the opening of a day, the start values and the three ways the
// day loop ends, played through the whole program on the in-memory device.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "game/game_run.h"
#include "game/main_routine.h"
#include "game/prices.h"
#include "game/state/game_state.h"
#include "machine/seam/keyboard.h"
#include "machine/seam/platform.h"
#include "machine/seam/surface.h"
#include "screen/displays.h"
#include "support/test_device.h"

namespace kotir {
namespace {

using testing::RunOnDevice;
using testing::TestDevice;

TEST(InitLayout, SetsTheTableCoordinatesTickerWindowAndFirstReferencePrices) {
  RunOnDevice([] {
    InitLayout();
    // The vector counts from 0 and the table's columns from 1, hence c - 1. The fifth column holds
    // the totals.
    const std::vector<int> column_x = {128, 238, 348, 458, 555};
    for (int c = 1; c <= 5; ++c) EXPECT_EQ(G.ColumnX[c], column_x[c - 1]) << "column " << c;
    EXPECT_EQ(G.BidRowY, 190);
    EXPECT_EQ(G.AskRowY, 209);
    EXPECT_EQ(G.HoldingRowY, 233);
    EXPECT_EQ(G.OrderRowY[1], 275);
    EXPECT_EQ(G.OrderRowY[2], 315);
    EXPECT_EQ(G.TickerFrom, 1);
    EXPECT_EQ(G.TickerTo, 10);
    // Before any quote is drawn, the base prices serve as the previous ones, so a first change has
    // something to be measured against.
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(G.PrevBid[i], GameState::BasePrice[i]) << i;
  });
}

TEST(NewDay, OpensWithEmptyOrdersTheFieldOnBuyCellOneAndTheAccountsCarriedOver) {
  RunOnDevice([] {
    G.MaxX = 639;  // as graphics start leaves them
    G.MaxY = 479;
    InitLayout();
    G.InitialSum = 5000;
    G.DailyFlow[0] = 5000;
    G.DailyFlow[1] = -1100;
    G.Day = 2;
    // The two holdings differ on purpose: only a copy of Holding into HeldAtDayStart satisfies the
    // checks below.
    G.HeldAtDayStart = {0, 0, 0, 0};
    G.Holding = {10, 0, 2.5, 20};
    for (int r = 1; r <= 2; ++r) {
      // The orders, the cursor and the edit text are given leftovers, so a value that NewDay
      // forgets to reset shows up. The fifth entry is the row's total, 1 + 2 + 3 + 4 = 10.
      G.OrderQty[r] = {1, 2, 3, 4, 10};
      G.OrderSum[r] = {5, 6, 7, 8, 26};
    }
    G.EditCol = 3;
    G.CursorPos = 6;
    G.EditText = "123";
    RandomSeed = 77;
    NewDay();
    for (int r = 1; r <= 2; ++r) {
      for (int c = 1; c <= 5; ++c) {
        EXPECT_EQ(G.OrderQty[r][c], 0) << r << "," << c;
        EXPECT_EQ(G.OrderSum[r][c], 0) << r << "," << c;
      }
    }
    const std::vector<double> held = {10, 0, 2.5, 20};
    for (int i = 1; i <= 4; ++i) {
      EXPECT_EQ(G.HeldAtDayStart[i], held[i - 1]) << i;
      EXPECT_EQ(G.Holding[i], held[i - 1]) << i;
      // The reference price has already moved on to today's quote, ready for the next day's
      // change.
      EXPECT_EQ(G.PrevBid[i], G.BidPrice[i]) << "a new quote was drawn";
    }
    EXPECT_EQ(G.OversoldCompany, 0);
    EXPECT_EQ(G.DailyFlow[2], 0);
    EXPECT_EQ(G.DailyFlow[1], -1100);
    // The balance is the sum of the flows up to today, 5000 - 1100 + 0 = 3900, and the profit is
    // what it differs by from the initial sum, 3900 - 5000 = -1100.
    EXPECT_EQ(G.Balance, 3900);
    EXPECT_EQ(G.Profit, -1100);
    EXPECT_EQ(G.EditCol, 1);
    EXPECT_EQ(G.CursorPos, 1);
    EXPECT_EQ(G.EditText, "00000.0");
    // The block cursor of the field stands on the buy cell of company 1, one pixel to the
    // left of its first character.
    EXPECT_EQ(Gfx().pixel(G.ColumnX[1] - 1, G.OrderRowY[BuyRow]), 8);
    EXPECT_EQ(Gfx().pixel(G.ColumnX[1] - 1, G.OrderRowY[BuyRow] + 7), 8);
  });
}

// The game's generator and quote, computed here from their rules to check the whole program.
struct ReferenceQuotes {
  uint32_t seed;
  double Next() {
    // The product wraps at 32 bits, which is part of the generator. Dividing by 2 to the power 32
    // then gives a value from 0 up to but not including 1.
    seed = seed * 134775813u + 1u;
    return seed / 4294967296.0;
  }
  double Shock() {
    // Twelve uniform draws have a mean sum of 6 and a variance of 1, so taking 6 away gives a
    // roughly normal value around 0. It is then cut to the range -1 to 1.
    double s = 0;
    for (int k = 0; k < 12; ++k) s += Next();
    return std::clamp(s - 6, -1.0, 1.0);
  }
  Array1<double, 4> Bids() {
    // With the shock halved, a bid stays between half and one and a half times the base price
    // before rounding: a base of 40 gives 20 to 60. One set of bids takes 4 * 12 = 48 draws.
    Array1<double, 4> bids;
    for (int i = 1; i <= 4; ++i)
      bids[i] = std::round((Shock() * 0.5 + 1) * GameState::BasePrice[i]);
    return bids;
  }
};

uint32_t SeedOf(const TimeOfDay& t) {
  // The seconds go to the top byte, then the hundredths, the hour and the minute. A time of
  // 9:41:17.63 gives 0x113F0929.
  return (uint32_t(t.second) << 24) + (uint32_t(t.hundredths) << 16) + (uint32_t(t.hour) << 8) +
         uint32_t(t.minute);
}

double Percent(double prev, double bid) {
  // Dividing by the larger price keeps the result between -100 and 100 and makes it symmetric: 50
  // to 100 is +50, and 100 to 50 is -50.
  return std::round((bid - prev) * 100 / std::max(prev, bid));
}

// Keeps a copy of the picture at every key read.
class SnapshotDevice : public TestDevice {
 public:
  std::vector<std::vector<uint8_t>> pictures;
  void BeforeKeyRead(int keys_read) override {
    TestDevice::BeforeKeyRead(keys_read);
    // The surface goes on changing, so its pixels are copied. Entry n of pictures is what stood on
    // the screen when key byte n, counted from 0, was asked for.
    const uint8_t* p = surface()->pixels();
    pictures.emplace_back(p, p + std::ptrdiff_t{kScreenWidth} * kScreenHeight);
  }
};

std::vector<uint8_t> PercentCell(const uint8_t* pixels, int company) {
  std::vector<uint8_t> cell;
  // The cell is four characters wide and one high; for company 1 it covers columns 138 to 169 and
  // rows 152 to 159. InitLayout must have set the coordinates in G before this is called.
  const int x = G.ColumnX[company] + 10, y = G.BidRowY - 38;
  for (int row = y; row < y + 8; ++row) {
    for (int col = x; col < x + 32; ++col) cell.push_back(pixels[row * kScreenWidth + col]);
  }
  return cell;
}

struct GameRun {
  int exit_code;
  int key_reads;
};

// G keeps the state the game ended with, so callers check it after this returns, along with the
// keys left in their device.
GameRun PlayGame(TestDevice& device) {
  const int code = RunGame(device);
  return {code, device.key_reads};
}

TEST(KotirMain, F10OnDayOneEndsWithOneDayAndResetsEveryStartValue) {
  // Leftovers that the start values must clear.
  TestDevice device;
  device.Type("x");
  device.Extended(scan::F10);
  device.Type("x");
  // KotirMain is called directly here, so that the leftovers can be put into G within the same run
  // just before it starts.
  const int code = RunOnDevice(device, [] {
    G.DailyFlow[300] = 77;
    G.Holding[2] = 5;
    G.HeldAtDayStart[3] = 4;
    G.OrderQty[SellRow][3] = 9;
    G.OrderSum[BuyRow][5] = 9;
    G.ChartPage = 3;
    G.ChartPrevY[2] = 50;
    G.TickerCounter = 1234;
    KotirMain();
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(device.finish_code, 0);
  EXPECT_EQ(G.DaysPlayed, 1);
  // Ending the game early leaves Day at 501, while playing to the end leaves 500; DaysPlayed holds
  // the real count.
  EXPECT_EQ(G.Day, 501);
  EXPECT_EQ(G.InitialSum, 5000);
  EXPECT_EQ(G.Balance, 5000);
  EXPECT_EQ(G.Profit, 0);
  EXPECT_EQ(G.DailyFlow[0], 5000);
  for (int k = 1; k <= 500; ++k) ASSERT_EQ(G.DailyFlow[k], 0) << k;
  for (int i = 1; i <= 4; ++i) {
    EXPECT_EQ(G.Holding[i], 0);
    EXPECT_EQ(G.HeldAtDayStart[i], 0);
  }
  EXPECT_EQ(G.OrderQty[SellRow][3], 0);
  EXPECT_EQ(G.OrderSum[BuyRow][5], 0);
  EXPECT_EQ(G.ChartPage, 0);
  EXPECT_EQ(G.ChartPrevY[2], 0);
  EXPECT_EQ(G.MaxX, 639);
  EXPECT_EQ(G.MaxY, 479);
  EXPECT_EQ(device.key_reads, 4) << "title, the two bytes of F10, results";
  EXPECT_EQ(device.mode, VideoMode::Text);
}

TEST(KotirMain, F10PressedAtTheTitleEndsTheGameOnDayOne) {
  TestDevice device;
  device.Extended(scan::F10);  // the title reads the 0; day 1 gets the scan code
  device.Type("x");
  const GameRun run = PlayGame(device);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(G.DaysPlayed, 1);
  EXPECT_TRUE(device.keys.empty());
}

TEST(KotirMain, BankruptcyAtTheCloseOfADayEndsWithThatDay) {
  for (int day = 1; day <= 3; ++day) {
    TestDevice device;
    device.Type("x");
    for (int d = 1; d < day; ++d) device.Extended(scan::F2);
    // At 22 $ a share, 9999 shares cost 219978 $, so the balance falls far below -5000 whatever
    // price was drawn.
    device.Type("09999");  // bought at day's ask of company 1, at least 22 $ a share
    device.Extended(scan::F2);
    device.Type("x");
    const GameRun run = PlayGame(device);
    EXPECT_EQ(run.exit_code, 0) << "day " << day;
    EXPECT_EQ(G.DaysPlayed, day);
    EXPECT_EQ(G.Day, 501);
    EXPECT_LT(G.Balance, -5000);
    EXPECT_EQ(G.OrderQty[BuyRow][1], 9999);
    EXPECT_TRUE(device.keys.empty());
  }
}

TEST(KotirMain, ClosingDay499EndsTheGameWith499Days) {
  TestDevice device;
  device.Type("x");
  for (int d = 1; d <= 499; ++d) device.Extended(scan::F2);
  device.Type("x");
  const GameRun run = PlayGame(device);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(G.DaysPlayed, 499);
  EXPECT_EQ(G.Day, 500);
  EXPECT_EQ(G.Balance, 5000);
  // The chart shows 50 days a page and counts pages from 0, so day 499 is on page 499 / 50 = 9.
  EXPECT_EQ(G.ChartPage, 9);
  EXPECT_TRUE(device.keys.empty());
  EXPECT_EQ(run.key_reads, 1 + 499 * 2 + 1) << "title, 0 and scan code of each F2, results";
}

TEST(KotirMain, DayOnesChangeIsMeasuredAgainstTheDayZeroQuote) {
  const TimeOfDay time{9, 41, 17, 63};
  ReferenceQuotes reference{SeedOf(time)};
  // Both calls advance the same seed, so day 0 has to be computed first.
  const Array1<double, 4> day0 = reference.Bids();
  const Array1<double, 4> day1 = reference.Bids();
  bool differs_from_base = false;
  for (int i = 1; i <= 4; ++i) {
    differs_from_base |= Percent(day0[i], day1[i]) != Percent(GameState::BasePrice[i], day1[i]);
  }
  // If both references gave the same percentages, the test would pass even with the change
  // measured against the base prices.
  ASSERT_TRUE(differs_from_base) << "pick a time whose changes tell the two references apart";

  SnapshotDevice device;
  device.time_of_day = time;
  device.Type("x");
  device.Extended(scan::F10);
  device.Type("x");
  PlayGame(device);
  ASSERT_EQ(device.pictures.size(), 4u);  // title, day 1's 0 and scan code, results
  const std::vector<uint8_t>& day1_picture = device.pictures[1];
  for (int i = 1; i <= 4; ++i) {
    EXPECT_EQ(G.BidPrice[i], day1[i]) << "company " << i;
    EXPECT_EQ(G.PrevBid[i], day1[i]) << "company " << i;
  }
  // Equal seeds also show that nothing else in the run has drawn from the generator.
  EXPECT_EQ(RandomSeed, reference.seed) << "96 draws: day 0 and day 1";

  std::vector<std::vector<uint8_t>> shown(5);
  // All four cells are cut out before the runs below set up G again.
  for (int i = 1; i <= 4; ++i) shown[i] = PercentCell(day1_picture.data(), i);
  for (int i = 1; i <= 4; ++i) {
    const double expected = Percent(day0[i], day1[i]);
    std::vector<uint8_t> cell;
    RunOnDevice([&] {
      G.MaxX = 639;  // as graphics start leaves them
      G.MaxY = 479;
      InitLayout();
      // The expected cell is drawn by the program's own ShowChange, so what is tested is the
      // number it was given and not how it is drawn.
      ShowChange(i, expected);
      cell = PercentCell(Gfx().pixels(), i);
    });
    // Two blank cells would also be equal, so the expected one must have something in it.
    ASSERT_NE(std::count(cell.begin(), cell.end(), 0), std::ssize(cell));
    EXPECT_EQ(shown[i], cell) << "company " << i << ": " << day0[i] << " -> " << day1[i];
  }
}

}  // namespace
}  // namespace kotir
