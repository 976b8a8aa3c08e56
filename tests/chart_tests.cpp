// The performance chart: the grid with its labels, and the segments of each closed day.
#include <gtest/gtest.h>

#include <string>

#include "game/state/game_state.h"
#include "machine/seam/platform.h"
#include "screen/chart.h"
#include "screen/formats.h"
#include "support/expected_picture.h"
#include "support/screen_text.h"
#include "support/test_device.h"

namespace kotir {
namespace {

using testing::CapturePicture;
using testing::ExpectedPicture;
using testing::Picture;
using testing::PictureOf;
using testing::Rect;
using testing::RunOnDevice;

void FreshChart() {
  testing::FreshScreenState();
  G.ChartOriginX = 40;
  G.ChartOriginY = 455;
  G.InitialSum = 5000;
}

constexpr Rect kGridArea{10, 352, 551, 465};

// The grid as the chart is laid out: white lines every 20 pixels and labels in the font.
ExpectedPicture ExpectedGrid(int first) {
  ExpectedPicture expected(0);
  expected.Fill(kGridArea, 8);
  for (int y = 355; y <= 455; y += 20) expected.Fill({40, y, 540, y}, 15);
  expected.Fill({35, 455, 625, 455}, 15);
  for (int x = 40; x <= 540; x += 20) expected.Fill({x, 355, x, 455}, 15);
  expected.Fill({40, 350, 40, 460}, 15);
  for (int k = 0; k <= 5; ++k) {
    std::string label = std::to_string(first + 10 * k);
    label.insert(0, label.size() < 3 ? 3 - label.size() : 0, ' ');
    expected.Text(29 + 100 * k, 458, label, 1, 15);
  }
  const char* const kValueLabels[] = {" 20", " 40", " 60", " 80", "100"};
  for (int k = 1; k <= 5; ++k) expected.Text(10, 452 - 20 * k, kValueLabels[k - 1], 1, 15);
  return expected;
}

// The grid wipes the lines plotted in its area; its own pixels are exact.
TEST(DrawChartGrid, LinesAndLabelsOnAFreshBackground) {
  RunOnDevice(+[] {
    for (int first : {0, 50, 450}) {
      FreshChart();
      Gfx().SetColor(14);
      Gfx().Line(40, 455, 540, 355);
      Gfx().Line(0, 400, 639, 400);
      DrawChartGrid(first);
      const Picture picture = CapturePicture();
      const ExpectedPicture expected = ExpectedGrid(first);
      EXPECT_TRUE(expected.Matches(picture, kGridArea)) << "first " << first;
      EXPECT_TRUE(expected.Matches(picture, {552, 455, 625, 455})) << "the axis under the legend";
      EXPECT_EQ(picture.at(9, 400), 14);  // outside the background, the old line stays
      EXPECT_EQ(picture.at(552, 400), 14);
      EXPECT_EQ(Gfx().color(), 15);
      EXPECT_EQ(Gfx().viewport().x1, 0);
      EXPECT_EQ(Gfx().viewport().y2, 479);
    }
  });
}

// Day 1 with purchases of 1100 against 5000: expenses from (40, 455) to (50, 433); receipts and
// the negative profit on the zero line, the profit drawn last over both.
TEST(PlotDay, TheFirstDayOfTheWorkedExample) {
  RunOnDevice(+[] {
    FreshChart();
    G.Day = 1;
    G.OrderSum[BuyRow][TotalColumn] = 1100;
    G.OrderSum[SellRow][TotalColumn] = 0;
    G.Profit = -1100;
    PlotDay();
    EXPECT_EQ(G.ChartCurY[1], 22);
    EXPECT_EQ(G.ChartCurY[2], 0);
    EXPECT_EQ(G.ChartCurY[3], 0);
    EXPECT_EQ(G.ChartPrevY[1], 22);
    EXPECT_EQ(G.ChartPrevY[3], 0);

    Surface expenses;
    expenses.SetColor(14);
    expenses.Line(40, 455, 50, 433);
    const Picture line = PictureOf(expenses);
    const Picture picture = CapturePicture();
    EXPECT_EQ(picture.at(50, 433), 14);
    for (int x = 40; x <= 50; ++x) EXPECT_EQ(picture.at(x, 455), 13) << x;
    // Above the zero line only the expenses segment stands, exactly the line between the ends.
    EXPECT_TRUE(ExpectedPicture(line).Matches(picture, {0, 0, 639, 454}));
    int expense_pixels = 0;
    for (int y = 433; y < 455; ++y) expense_pixels += picture.at(45, y) == 14 ? 1 : 0;
    EXPECT_GT(expense_pixels, 0);

    // The next day starts where this one ended.
    G.Day = 2;
    G.OrderSum[BuyRow][TotalColumn] = 0;
    PlotDay();
    EXPECT_EQ(CapturePicture().at(60, 455), 13);
    EXPECT_EQ(CapturePicture().at(50, 433), 14);
    EXPECT_EQ(G.ChartPrevY[1], 0);
  });
}

struct ClampCase {
  double purchases, sales, profit;
  int expenses_y, receipts_y, profit_y;
};

TEST(PlotDay, PercentagesRoundAndStayWithinTheChart) {
  static const ClampCase kCases[] = {
      {1120, 1130, 0, 22, 23, 0},            // 22.4 and 22.6 round to the nearest
      {6000, 5000, 5000.01, 100, 100, 100},  // above 100 % plots on the top line
      {1e12, 0, -1e12, 100, 0, 0},
      {24, 25.1, -24, 0, 1, 0},
  };
  RunOnDevice(+[] {
    for (const ClampCase& c : kCases) {
      FreshChart();
      G.Day = 3;
      G.OrderSum[BuyRow][TotalColumn] = c.purchases;
      G.OrderSum[SellRow][TotalColumn] = c.sales;
      G.Profit = c.profit;
      PlotDay();
      EXPECT_EQ(G.ChartCurY[1], c.expenses_y) << c.purchases;
      EXPECT_EQ(G.ChartCurY[2], c.receipts_y) << c.sales;
      EXPECT_EQ(G.ChartCurY[3], c.profit_y) << c.profit;
      const Picture picture = CapturePicture();
      if (c.profit_y != c.receipts_y) {
        EXPECT_EQ(picture.at(70, 455 - c.receipts_y), 11);
      }
      EXPECT_EQ(picture.at(70, 455 - c.profit_y), 13);
    }
  });
}

struct PageCase {
  int day, page, x2;
};

// Page p holds days 50p + 1 to 50p + 50 at x2 = 50 to 540.
TEST(PlotDay, SegmentsOfAPage) {
  static const PageCase kCases[] = {
      {1, 0, 50}, {50, 0, 540}, {51, 1, 50}, {100, 1, 540}, {101, 2, 50}, {499, 9, 530},
  };
  RunOnDevice(+[] {
    for (const PageCase& c : kCases) {
      FreshChart();
      G.Day = static_cast<int16_t>(c.day);
      G.ChartPage = static_cast<int16_t>(c.page);
      G.ChartPrevY[1] = 30;
      G.OrderSum[BuyRow][TotalColumn] = 2500;
      PlotDay();
      const Picture picture = CapturePicture();
      EXPECT_EQ(picture.at(c.x2 - 10, 425), 14) << "day " << c.day;
      EXPECT_EQ(picture.at(c.x2, 405), 14) << "day " << c.day;
      EXPECT_EQ(picture.at(c.x2 + 1, 405), 0) << "day " << c.day;
      EXPECT_EQ(picture.at(c.x2 - 11, 425), 0) << "day " << c.day;
    }
  });
}

}  // namespace
}  // namespace kotir
