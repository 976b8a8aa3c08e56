// The value displays: the cells on the company panels, the order table and the ovals.
#include <gtest/gtest.h>

#include "game/main_routine.h"
#include "game/state/game_state.h"
#include "machine/seam/platform.h"
#include "screen/displays.h"
#include "screen/formats.h"
#include "support/expected_picture.h"
#include "support/screen_text.h"
#include "support/test_device.h"

namespace kotir {
namespace {

using testing::CapturePicture;
using testing::ExpectedPicture;
using testing::Picture;
using testing::Rect;
using testing::RunOnDevice;

// Every display test starts on a cleared picture with the layout of the game.
void FreshScreen() {
  testing::FreshScreenState();
  InitLayout();
}

struct CellCase {
  const char* name;
  void (*show)(int company, double value);
  int dx, y, blocks;
  NumberText (*format)(double);
};

const CellCase kCells[] = {
    {"bid",
     [](int i, double v) {
       G.BidPrice[i] = v;
       ShowBidPrice(i);
     },
     0, 190, 7, PriceText},
    {"ask",
     [](int i, double v) {
       G.AskPrice[i] = v;
       ShowAskPrice(i);
     },
     0, 209, 7, PriceText},
    {"change", [](int i, double v) { ShowChange(i, v); }, 10, 152, 4, PercentText},
    {"holding",
     [](int i, double v) {
       G.Holding[i] = v;
       ShowOrderTable();
     },
     0, 233, 7, QuantityText},
};

// The second value wipes the first: the cell is blocks in BackColor under the new text.
TEST(PanelCells, BlocksInTheBackColorThenTheTextInTheTextColor) {
  RunOnDevice(+[] {
    for (const CellCase& cell : kCells) {
      for (int i = 1; i <= CompanyCount; ++i) {
        FreshScreen();
        cell.show(i, 888);
        cell.show(i, -1);
        const int x = G.ColumnX[i] + cell.dx;
        const NumberText text = cell.format(-1);
        ExpectedPicture expected(0);
        const Rect run{x, cell.y, x + 8 * cell.blocks - 1, cell.y + 7};
        expected.Fill(run, G.BackColor[i]);
        expected.Text(x, cell.y, text, 1, G.TextColor[i]);
        EXPECT_TRUE(
            expected.Matches(CapturePicture(), {run.x1 - 8, run.y1 - 2, run.x2 + 8, run.y2 + 2}))
            << cell.name << " of company " << i;
        // The holdings are drawn by ShowOrderTable, whose last text is the total sold.
        if (cell.format != QuantityText) {
          EXPECT_EQ(G.EditText.str(), text.str()) << cell.name;
        }
      }
    }
  });
}

TEST(ShowDay, YellowDigitsOnTheLightBlueOval) {
  RunOnDevice(+[] {
    FreshScreen();
    G.Day = 7;
    ShowDay();
    const Picture picture = CapturePicture();
    EXPECT_TRUE(testing::ShowsText(picture, 28, 138, "007", 14, 2));
    EXPECT_EQ(picture.at(49, 157), 15);  // the outline at the bottom
    EXPECT_EQ(picture.at(49, 155), 9);
    EXPECT_EQ(picture.at(49, 132), 0);
    EXPECT_EQ(G.EditText.str(), "007");
    EXPECT_EQ(Gfx().text_magnification(), 1);
    EXPECT_EQ(Gfx().viewport().x2, 639);
  });
}

// Each cell gets the screen's background pattern back, whatever stood there before.
TEST(ShowOrderTable, CellsOnTheBackgroundPatternInThePanelColours) {
  RunOnDevice(+[] {
    FreshScreen();
    Gfx().SetFillStyle(InterleaveFill, 12);
    Gfx().FloodFill(0, 0, 5);
    const Picture background = CapturePicture();
    Gfx().SetViewPort(100, 270, 639, 345, ClipOn);
    Gfx().SetFillStyle(SolidFill, 6);
    Gfx().FloodFill(0, 0, 5);
    Gfx().SetViewPort(0, 0, 639, 479, ClipOn);
    for (int r = BuyRow; r <= SellRow; ++r) {
      for (int c = 1; c <= TotalColumn; ++c) {
        G.OrderQty[r][c] = 10 * r + c + 0.25;
        G.OrderSum[r][c] = 1000 * r + 37 * c;
      }
    }
    ShowOrderTable();

    const Picture picture = CapturePicture();
    ExpectedPicture expected(background);
    for (int r = BuyRow; r <= SellRow; ++r) {
      for (int c = 1; c <= TotalColumn; ++c) {
        const int x = G.ColumnX[c];
        const int y = G.OrderRowY[r];
        expected.Text(x, y, QuantityText(G.OrderQty[r][c]), 1, G.BackColor[c]);
        expected.Text(x, y + 9, SumText(G.OrderSum[r][c]), 1, G.BackColor[c]);
        EXPECT_TRUE(expected.Matches(picture, {x, y, x + 70, y + 7})) << r << "," << c;
        EXPECT_TRUE(expected.Matches(picture, {x, y + 9, x + 70, y + 16})) << r << "," << c;
        // The row between quantity and sum is not part of either cell.
        EXPECT_EQ(picture.at(x + 35, y + 8), 6);
      }
    }
    EXPECT_EQ(G.EditText.str(), SumText(G.OrderSum[SellRow][TotalColumn]).str());
  });
}

TEST(ShowProfit, MagentaMoneyTextOnTheWhiteOval) {
  RunOnDevice(+[] {
    FreshScreen();
    G.Profit = -123;
    ShowProfit();
    ExpectedPicture expected(15);
    expected.Text(6, 222, "000.00-.123", 1, 13);
    const Picture picture = CapturePicture();
    EXPECT_TRUE(expected.Matches(picture, {8, 222, 91, 229}));
    EXPECT_EQ(picture.at(49, 237), 8);
    EXPECT_EQ(picture.at(49, 233), 15);
    EXPECT_EQ(G.EditText.str(), "000.00-.123");
  });
}

struct BalanceCase {
  double balance;
  const char* remainder;
  const char* debt;
};

// A non-negative balance stands in the remainder oval, a negative one as an amount in the
// debt oval; the other oval shows zero.
TEST(ShowBalance, WhichOvalShowsWhat) {
  static const BalanceCase kCases[] = {
      {1234, "000.001.234", "000.000.000"},
      {-98765.4, "000.000.000", "000.098.765"},
      {0, "000.000.000", "000.000.000"},
  };
  RunOnDevice(+[] {
    for (const BalanceCase& c : kCases) {
      FreshScreen();
      G.Balance = c.balance;
      ShowBalance();
      const Picture picture = CapturePicture();
      // The outer columns of the texts may touch the ovals' outlines.
      ExpectedPicture remainder(10);
      remainder.Text(546, 142, c.remainder, 1, 9);
      EXPECT_TRUE(remainder.Matches(picture, {548, 142, 631, 149})) << c.balance;
      ExpectedPicture debt(12);
      debt.Text(546, 222, c.debt, 1, 15);
      EXPECT_TRUE(debt.Matches(picture, {548, 222, 631, 229})) << c.balance;
      EXPECT_EQ(picture.at(589, 157), 8);
      EXPECT_EQ(picture.at(589, 237), 15);
      EXPECT_EQ(G.EditText.str(), MoneyText(c.balance < 0 ? -c.balance : c.balance).str());
    }
  });
}

}  // namespace
}  // namespace kotir
