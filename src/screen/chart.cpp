// The performance chart under the order table: the grid with its labels, and each closed
// day's expenses, receipts and profit as percentages of the initial sum.
#include "screen/chart.h"

#include <cmath>

#include "game/state/game_state.h"
#include "machine/seam/platform.h"
#include "screen/formats.h"
#include "screen/layout.h"

namespace kotir {

namespace {
constexpr int kDaysPerPage = 50;
constexpr int kPixelsPerDay = 10;
constexpr int kSeriesColor[] = {14, 11, 13};
}  // namespace

void DrawChartGrid(int first) {
  Surface& gfx = Gfx();
  ResetViewport();
  gfx.SetViewPort(10, 352, 551, 465, ClipOn);
  gfx.SetFillStyle(SolidFill, 8);
  gfx.FloodFill(0, 0, 5);
  ResetViewport();

  gfx.SetColor(15);
  for (int k = 1; k <= 6; ++k) {
    const int y = 455 - 20 * (k - 1);
    gfx.Line(40, y, 540, y);
  }
  // The day axis runs on under the legend to the axis label.
  gfx.Line(35, 455, 625, 455);
  for (int k = 1; k <= 26; ++k) {
    const int x = 40 + 20 * (k - 1);
    gfx.Line(x, 455, x, 355);
  }
  gfx.Line(40, 460, 40, 350);

  for (int k = 0; k <= 5; ++k) {
    G.EditText = FormatInt(first + 10 * k, 3);
    gfx.OutTextXY(29 + 100 * k, 458, G.EditText);
  }
  for (int k = 1; k <= 5; ++k) {
    G.EditText = FormatInt(20L * k, 3);
    gfx.OutTextXY(10, 452 - 20 * k, G.EditText);
  }
}

void PlotDay() {
  const double source[] = {G.OrderSum[BuyRow][TotalColumn], G.OrderSum[SellRow][TotalColumn],
                           G.Profit};
  for (int k = 1; k <= 3; ++k) {
    Gfx().SetColor(kSeriesColor[k - 1]);
    // Divided first, then multiplied, as the original computed it.
    double v = std::round(source[k - 1] / G.InitialSum * 100);
    // Any size of percentage is limited to the plot; a NaN counts as a loss.
    if (!(v >= 0)) v = 0;
    if (v > 100) v = 100;
    G.ChartCurY[k] = static_cast<int16_t>(v);
    const int x2 = G.ChartOriginX + kPixelsPerDay * (G.Day - kDaysPerPage * G.ChartPage);
    const int x1 = x2 - kPixelsPerDay;
    Gfx().Line(x1, G.ChartOriginY - G.ChartPrevY[k], x2, G.ChartOriginY - G.ChartCurY[k]);
    G.ChartPrevY[k] = G.ChartCurY[k];
  }
}

}  // namespace kotir
