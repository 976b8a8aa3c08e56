// The static trading screen, drawn once before the first day: background, title, panels,
// ticker box, ovals, labels, chart frame and legend.
#include "screen/layout.h"

#include <string>
#include <string_view>

#include "base/formats/cp866.h"
#include "game/state/game_state.h"
#include "machine/seam/platform.h"
#include "screen/chart.h"
#include "screen/displays.h"
#include "screen/formats.h"
#include "screen/texts.h"
#include "screen/ticker.h"

namespace kotir {

namespace {

// Converts the UTF-8 of the source to the CP866 bytes that the text is drawn from; the overload
// for a TextId passes its text on unconverted.
void Write(int x, int y, std::string_view utf8) { Gfx().OutTextXY(x, y, Cp866(utf8)); }
void Write(int x, int y, TextId id) { Gfx().OutTextXY(x, y, Text(id)); }

void TextSize(int magnification) { Gfx().SetTextStyle(DefaultFont, HorizDir, magnification); }

// The highlight above an oval: the same arc from centres stepping one pixel up and one to the
// side, to the right on the left-hand ovals and to the left on the right-hand ones.
struct Arcs {
  // x, y is the centre of the first arc and dx the sideways step. The angles are in degrees,
  // counterclockwise from the right, so 355 to 176 passes through 0 and covers the upper half.
  int x, y, count, dx, a1, a2, rx, ry;
};
void DrawArcs(int color, const Arcs& arcs) {
  Gfx().SetColor(color);
  for (int k = 0; k < arcs.count; ++k) {
    Gfx().Ellipse(arcs.x + arcs.dx * k, arcs.y - k, arcs.a1, arcs.a2, arcs.rx, arcs.ry);
  }
}

// The caption panels above and beside the ovals, each two lines in its interior.
void CaptionPanel(int x1, int y1, int x2, int y2, int fill, int color, TextId line1, TextId line2) {
  // DrawPanel leaves the viewport on the interior, so the lines are placed relative to it: for a
  // panel at (18, 100) the first starts at (23, 104).
  DrawPanel(1, x1, y1, x2, y2, fill);
  Gfx().SetColor(color);
  Write(2, 1, line1);
  Write(2, 9, line2);
  ResetViewport();
}

void DrawBackground() {
  Surface& gfx = Gfx();
  ResetViewport();
  TextSize(2);
  gfx.SetBkColor(2);
  gfx.SetFillStyle(InterleaveFill, 12);
  // Colour 5 is the border that stops the fill; where none is met, it runs to the edges of the
  // viewport.
  gfx.FloodFill(0, 0, 5);

  // The chart panel drawn later covers all of the mark but its lowest rows.
  gfx.SetColor(15);
  // Four copies, each one pixel further right and down, give the letters depth; the last pair's
  // colour is the face.
  Write(546, 456, "*MRX*");
  Write(547, 457, "*MRX*");
  gfx.SetColor(2);
  Write(548, 458, "*MRX*");
  Write(549, 459, "*MRX*");

  TextSize(4);
  gfx.SetColor(15);
  Write(111, 14, "КОТИРОВАЛЬЩИК");
  Write(112, 15, "КОТИРОВАЛЬЩИК");
  gfx.SetColor(13);
  Write(113, 16, "КОТИРОВАЛЬЩИК");
  Write(114, 17, "КОТИРОВАЛЬЩИК");

  for (int i = 1; i <= CompanyCount; ++i) {
    // Panels are 80 pixels wide at a pitch of 110: the first spans 115 to 195, the second 225 to
    // 305.
    DrawPanel(2, 115 + 110 * (i - 1), 100, 195 + 110 * (i - 1), 250, G.BackColor[i]);
  }

  TextSize(1);
  ResetViewport();
  gfx.SetColor(15);
  gfx.Rectangle(100, 60, 540, 90);
  gfx.SetColor(14);
  gfx.Rectangle(101, 61, 539, 89);
  gfx.SetViewPort(102, 62, 538, 88, ClipOn);
  gfx.SetFillStyle(SolidFill, 1);
  gfx.FloodFill(0, 0, 5);
  ResetViewport();
}

void DrawOvals(void (*show_quote)()) {
  Surface& gfx = Gfx();
  CaptionPanel(18, 100, 82, 125, 9, 15, TextId::kDayCaption1, TextId::kDayCaption2);
  DrawArcs(14, {50, 144, 2, 1, 355, 176, 32, 12});
  // The callback must leave the text at size 1, as the cash caption is written before the size is
  // set again. Viewport and line style may change, since DrawPanel sets both.
  show_quote();

  CaptionPanel(558, 100, 622, 125, 10, 8, TextId::kCashCaption1, TextId::kCashCaption2);
  gfx.SetFillStyle(SolidFill, 10);
  gfx.SetColor(8);
  gfx.FillEllipse(589, 145, 47, 12);
  TextSize(1);
  gfx.SetColor(9);
  gfx.OutTextXY(546, 142, ShownGroups("000.000.023"));
  DrawArcs(11, {588, 144, 3, -1, 360, 185, 47, 12});

  CaptionPanel(558, 180, 622, 205, 12, 14, TextId::kDebtCaption1, TextId::kDebtCaption2);
  // Only the caption and highlight are drawn here; the oval itself is filled by ShowBalance.
  DrawArcs(14, {588, 224, 3, -1, 360, 185, 47, 12});

  CaptionPanel(18, 180, 82, 205, 15, 8, TextId::kProfitCaption1, TextId::kProfitCaption2);
  gfx.SetColor(13);
  ShowProfit();
  DrawArcs(13, {50, 224, 3, 1, 355, 176, 47, 12});
}

void DrawLabels() {
  Surface& gfx = Gfx();
  TextSize(1);
  ResetViewport();
  struct RowLabel {
    TextId text;
    int x, y, color;
  };
  const int buy_y = G.OrderRowY[BuyRow];
  const int sell_y = G.OrderRowY[SellRow];
  // The sum labels stand 9 below the quantity labels, the same offset ShowOrderTable gives its sum
  // cells, so the two must change together.
  const RowLabel row_labels[] = {
      {TextId::kBuyLabel, 2, buy_y - 11, 15},   {TextId::kQuantityLabel, 2, buy_y, 15},
      {TextId::kSumLabel, 2, buy_y + 9, 15},    {TextId::kTotalHeading, 563, buy_y - 18, 15},
      {TextId::kSellLabel, 2, sell_y - 11, 11}, {TextId::kQuantityLabel, 2, sell_y, 11},
      {TextId::kSumLabel, 2, sell_y + 9, 11},
  };
  for (const RowLabel& label : row_labels) {
    gfx.SetColor(label.color);
    Write(label.x, label.y, label.text);
    // Text is transparent, so a second copy one pixel to the right thickens the strokes.
    Write(label.x + 1, label.y, label.text);
  }

  for (int i = 1; i <= CompanyCount; ++i) {
    const int x = G.ColumnX[i];
    gfx.SetColor(G.TextColor[i]);
    gfx.OutTextXY(x, G.BidRowY - 75, G.CompanyNameLines[i][1]);
    gfx.OutTextXY(x, G.BidRowY - 65, G.CompanyNameLines[i][2]);
    gfx.OutTextXY(x, G.BidRowY - 55, G.CompanyNameLines[i][3]);
    gfx.OutTextXY(x, G.BidRowY - 40, G.CompanyNameLines[i][4]);
    Write(x + 3, G.BidRowY - 22, TextId::kPriceHeading);
    Write(x + 3, G.BidRowY - 15, " ────");
    // At 8 pixels high, the label ends just above the price cell, out of reach of the blocks
    // ShowCell wipes with.
    Write(x, G.BidRowY - 9, TextId::kBidLabel);
    Write(x, G.AskRowY - 9, TextId::kAskLabel);
    Write(x + 3, G.AskRowY + 7, " ────");
    Write(x - 5, G.HoldingRowY - 10, TextId::kHoldingLabel);
  }
}

void DrawChartFrame() {
  Surface& gfx = Gfx();
  DrawPanel(0, 5, 340, 635, 468, 8);
  DrawChartGrid(G.ChartPage);

  ResetViewport();
  TextSize(1);
  gfx.SetColor(15);
  Write(565, 445, TextId::kChartDayAxis1);
  Write(565, 458, TextId::kChartDayAxis2);
  Write(63, 343, TextId::kChartCaption);

  // The legend starts at x 552, just past the area DrawChartGrid fills (up to 551), so redrawing
  // the grid leaves it intact. Its colours 14, 11 and 13 must match the series colours in PlotDay.
  gfx.SetLineStyle(SolidLn, 0, ThickWidth);
  gfx.SetColor(14);
  gfx.Line(552, 355, 560, 355);
  Write(567, 352, TextId::kLegendCosts);
  gfx.SetColor(11);
  gfx.Line(552, 375, 560, 375);
  Write(567, 372, TextId::kLegendReceipts1);
  Write(567, 380, TextId::kLegendReceipts2);
  gfx.SetColor(13);
  gfx.Line(552, 402, 560, 402);
  Write(567, 399, TextId::kLegendProfit);
}

}  // namespace

void ResetViewport() { Gfx().SetViewPort(0, 0, G.MaxX, G.MaxY, ClipOn); }

void DrawPanel(int kind, int x1, int y1, int x2, int y2, int fill) {
  Surface& gfx = Gfx();
  ResetViewport();
  gfx.SetLineStyle(SolidLn, 0, NormWidth);
  // The index of the innermost ring: kind 0 draws one ring, kind 1 three and kind 2 nine.
  const int n = kind == 1 ? 2 : kind == 2 ? 8 : 0;
  static constexpr int kRingColor[] = {15, 8, 7, 7, 7, 7, 8, 8, 15};
  for (int i = 0; i <= n; ++i) {
    gfx.SetColor(kRingColor[i]);
    gfx.Rectangle(x1 + i, y1 + i, x2 - i, y2 - i);
  }
  // Diagonals across the rings mark the mitred corners; for kind 0 they shrink to single points.
  gfx.SetColor(15);
  gfx.Line(x1, y1, x1 + n, y1 + n);
  gfx.Line(x1, y2, x1 + n, y2 - n);
  gfx.Line(x2 - n, y1 + n, x2, y1);
  gfx.Line(x2 - n, y2 - n, x2, y2);
  // The viewport confines the fill to the interior, and its origin becomes the fill's starting
  // point.
  gfx.SetViewPort(x1 + n + 1, y1 + n + 1, x2 - n - 1, y2 - n - 1, ClipOn);
  gfx.SetFillStyle(SolidFill, fill);
  gfx.FloodFill(0, 0, 5);
}

void DrawTradingScreen(void (*show_quote)()) {
  DrawBackground();
  DrawOvals(show_quote);
  DrawLabels();
  DrawChartFrame();
  // PlotDay measures from this point, the grid's lower left corner: at one pixel per percent, 100
  // lands on y 355.
  G.ChartOriginX = 40;
  G.ChartOriginY = 455;
  // The legend left thick lines on, and PlotDay draws with whatever style is set.
  Gfx().SetLineStyle(SolidLn, 0, NormWidth);
  G.TickerText = Text(TextId::kHelpText);
  ForgetWarning();
}

}  // namespace kotir
