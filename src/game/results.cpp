// The results screen: the hatch over the trading screen, the rising tone, the panel with the
// four result rows, the credit line, and the end of the program.
#include "game/results.h"

#include <string>

#include "game/state/game_state.h"
#include "machine/kits/exit_chain.h"
#include "machine/kits/graphics.h"
#include "machine/seam/platform.h"
#include "machine/seam/surface.h"
#include "screen/formats.h"
#include "screen/layout.h"
#include "screen/texts.h"

namespace kotir {

namespace {

void SetMagnification(int magnification) {
  Gfx().SetTextStyle(DefaultFont, HorizDir, magnification);
}

// A row stands in its colour on a black shadow: two shadow strokes, then the text.
void DrawRow(const std::string& text, int shadow1_x, int shadow2_x, int shadow_y, int x, int y,
             int color) {
  Gfx().SetColor(0);
  Gfx().OutTextXY(shadow1_x, shadow_y, text);
  Gfx().OutTextXY(shadow2_x, shadow_y, text);
  Gfx().SetColor(color);
  Gfx().OutTextXY(x, y, text);
}

// The edit buffer holds the original's text of `value` in either language; `shown` is the
// amount the row says.
std::string MoneyRow(TextId label, double value, double shown) {
  G.EditText = FormatReal(value, 6, 0);
  return Text(label) + ResultsAmount(shown);
}

}  // namespace

void ShowResults() {
  ResetViewport();
  Gfx().SetBkColor(0);
  Gfx().SetFillStyle(HatchFill, 7);
  Gfx().FloodFill(0, 0, 5);

  for (int i = 1; i <= 200; ++i) {
    Con().Sound(static_cast<uint16_t>(25 * i));
    Con().Delay(1);
    Con().NoSound();
  }

  DrawPanel(2, 100, 100, 540, 380, 8);
  ResetViewport();

  Gfx().SetColor(0);
  Gfx().SetLineStyle(SolidLn, 1, ThickWidth);
  Gfx().Line(320, 10, 200, 100);
  Gfx().Line(320, 10, 440, 100);

  const std::string& title = Text(TextId::kResultsTitle);
  SetMagnification(2);
  Gfx().SetColor(13);
  Gfx().OutTextXY(200, 130, title);
  Gfx().SetColor(14);
  Gfx().OutTextXY(201, 131, title);

  SetMagnification(1);
  Gfx().SetColor(0);
  for (int y : {170, 277, 327}) Gfx().OutTextXY(292, y, "*  *  *");

  G.EditText = FormatInt(G.DaysPlayed, 3);
  DrawRow(Text(TextId::kDaysLabel) + G.EditText.str(), 230, 229, 190, 231, 191, 15);

  DrawRow(MoneyRow(TextId::kInitialSumLabel, G.InitialSum, G.InitialSum), 214, 215, 220, 216, 221,
          11);

  // The verdict follows from the amount of the debt alone, however the game ended.
  TextId verdict = TextId::kCashLabel;
  int verdict_color = 10;
  if (G.Balance < 0) {
    verdict = -G.Balance > G.InitialSum ? TextId::kBankruptLabel : TextId::kDebtLabel;
    verdict_color = 12;
  }
  DrawRow(MoneyRow(verdict, G.Balance, G.Balance), 214, 215, 250, 216, 251, verdict_color);

  const double profit = G.Profit;
  if (G.Profit < 0) G.Profit = 0;
  // The original's 0 in Russian, the amount lost in English.
  const double shown_profit =
      profit < 0 && CurrentLanguage() == Language::kEnglish ? profit : G.Profit;
  DrawRow(MoneyRow(profit < 0 ? TextId::kLossLabel : TextId::kProfitLabel, G.Profit, shown_profit),
          214, 215, 300, 216, 301, 13);

  SetMagnification(2);
  Gfx().SetColor(14);
  Gfx().OutTextXY(115, 450, Text(TextId::kCreditLine));

  Con().GameEnded();
  Con().ReadKey();
  CloseGraph();
  Halt(0);
}

}  // namespace kotir
