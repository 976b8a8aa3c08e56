// The value displays of the trading screen: the day oval, the cells on the company panels,
// the order table and the profit, remainder and debt ovals. Each builds its text in EditText.
#include "screen/displays.h"

#include <string>
#include <string_view>

#include "game/state/game_state.h"
#include "machine/seam/platform.h"
#include "screen/formats.h"
#include "screen/layout.h"

namespace kotir {

namespace {

constexpr std::string_view kBlocks = "\xDB\xDB\xDB\xDB\xDB\xDB\xDB";  // CP866's full blocks
constexpr int kOrderCellWidth = 70;
constexpr int kOrderCellHeight = 7;
constexpr int kSumRowOffset = 9;

// The quantities' "." is a decimal point; every other "." of these texts parts digit groups.
enum class Dots { kDecimal, kGroups };

std::string Shown(const NumberText& text, Dots dots) {
  return dots == Dots::kGroups ? ShownGroups(text) : text.str();
}

// The text as drawn, made only where it is: nothing reads it back, as the game's own text is
// in EditText.
void DrawShown(Surface& gfx, int x, int y, const NumberText& text, Dots dots) {
  if (gfx.draws_pixels()) gfx.OutTextXY(x, y, Shown(text, dots));
}

// Text is transparent, so a cell is wiped with full blocks in its background colour first.
void ShowCell(int company, int x, int y, int blocks, const NumberText& text, Dots dots) {
  Surface& gfx = Gfx();
  ResetViewport();
  gfx.SetTextStyle(DefaultFont, HorizDir, 1);
  gfx.SetColor(G.BackColor[company]);
  gfx.OutTextXY(x, y, kBlocks.substr(0, static_cast<size_t>(blocks)));
  G.EditText = text;
  gfx.SetColor(G.TextColor[company]);
  DrawShown(gfx, x, y, G.EditText, dots);
}

void ShowHolding(int company) {
  ShowCell(company, G.ColumnX[company], G.HoldingRowY, 7, QuantityText(G.Holding[company]),
           Dots::kDecimal);
}

// The cell gets the screen's background pattern back, then its text in the panel colour.
void ShowOrderCell(int column, int x, int y, const NumberText& text, Dots dots) {
  Surface& gfx = Gfx();
  ResetViewport();
  gfx.SetViewPort(x, y, x + kOrderCellWidth, y + kOrderCellHeight, ClipOn);
  gfx.SetFillStyle(InterleaveFill, 12);
  gfx.FloodFill(0, 0, 5);
  ResetViewport();
  gfx.SetColor(G.BackColor[column]);
  G.EditText = text;
  DrawShown(gfx, x, y, G.EditText, dots);
}

}  // namespace

void ShowDay() {
  Surface& gfx = Gfx();
  gfx.SetTextStyle(DefaultFont, HorizDir, 2);
  G.EditText = DayText(G.Day);
  gfx.SetFillStyle(SolidFill, 9);
  gfx.SetColor(15);
  gfx.FillEllipse(49, 145, 32, 12);
  gfx.SetColor(14);
  gfx.OutTextXY(28, 138, G.EditText);
  ResetViewport();
  gfx.SetTextStyle(DefaultFont, HorizDir, 1);
}

void ShowBidPrice(int company) {
  ShowCell(company, G.ColumnX[company], G.BidRowY, 7, PriceText(G.BidPrice[company]),
           Dots::kGroups);
}

void ShowChange(int company, double change_percent) {
  ShowCell(company, G.ColumnX[company] + 10, G.BidRowY - 38, 4, PercentText(change_percent),
           Dots::kDecimal);
}

void ShowAskPrice(int company) {
  ShowCell(company, G.ColumnX[company], G.AskRowY, 7, PriceText(G.AskPrice[company]),
           Dots::kGroups);
}

void ShowOrderTable() {
  for (int i = 1; i <= CompanyCount; ++i) ShowHolding(i);
  for (int r : {BuyRow, SellRow}) {
    for (int c = 1; c <= TotalColumn; ++c) {
      const int x = G.ColumnX[c];
      const int y = G.OrderRowY[r];
      ShowOrderCell(c, x, y, QuantityText(G.OrderQty[r][c]), Dots::kDecimal);
      ShowOrderCell(c, x, y + kSumRowOffset, SumText(G.OrderSum[r][c]), Dots::kGroups);
    }
  }
}

void ShowProfit() {
  Surface& gfx = Gfx();
  ResetViewport();
  gfx.SetFillStyle(SolidFill, 15);
  gfx.SetColor(8);
  gfx.FillEllipse(49, 225, 47, 12);
  gfx.SetColor(13);
  G.EditText = MoneyText(G.Profit);
  if (gfx.draws_pixels()) gfx.OutTextXY(6, 222, ShownMoney(G.Profit));
}

void ShowBalance() {
  Surface& gfx = Gfx();
  ResetViewport();
  gfx.SetFillStyle(SolidFill, 10);
  gfx.SetColor(8);
  gfx.FillEllipse(589, 145, 47, 12);
  gfx.SetFillStyle(SolidFill, 12);
  gfx.SetColor(15);
  gfx.FillEllipse(589, 225, 47, 12);

  gfx.SetTextStyle(DefaultFont, HorizDir, 1);
  gfx.SetColor(9);
  G.EditText = MoneyText(G.Balance < 0 ? -G.Balance : G.Balance);
  // As drawn, made only where it is.
  std::string zero, amount;
  if (gfx.draws_pixels()) {
    zero = ShownGroups("000.000.000");
    amount = ShownGroups(G.EditText);
  }
  gfx.OutTextXY(546, 142, G.Balance < 0 ? zero : amount);
  gfx.SetColor(15);
  gfx.OutTextXY(546, 222, G.Balance > 0 ? zero : amount);
}

}  // namespace kotir
