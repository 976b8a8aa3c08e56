// The help ticker in the box under the title, stepped by counting the polls of the key wait,
// and the oversell warning that takes over the same bar until the next step.
#include "screen/ticker.h"

#include <string>

#include "game/state/game_state.h"
#include "machine/seam/platform.h"
#include "screen/layout.h"
#include "screen/sounds.h"
#include "screen/texts.h"

namespace kotir {

namespace {

constexpr int kWindow = 27;

// 27 full blocks at magnification 2 make the bar, in the box's own blue.
void ClearBar() {
  Surface& gfx = Gfx();
  gfx.SetTextStyle(DefaultFont, HorizDir, 2);
  gfx.SetColor(1);
  ResetViewport();
  gfx.OutTextXY(103, 66, std::string(kWindow, '\xDB'));
}

}  // namespace

void StepTicker() {
  ClearBar();
  const std::string& text = G.TickerText.str();
  const size_t from = static_cast<size_t>(G.TickerFrom > 0 ? G.TickerFrom : 1);
  const int count = G.TickerTo - G.TickerFrom + 1;
  std::string window;
  if (from <= text.size() && count > 0) window = text.substr(from - 1, count);
  if (window.size() > kWindow) window.resize(kWindow);
  if (G.TickerTo < kWindow) window.insert(0, kWindow - window.size(), ' ');
  Gfx().SetColor(12);
  Gfx().OutTextXY(104, 66, window);
  Gfx().SetTextStyle(DefaultFont, HorizDir, 1);

  ++G.TickerTo;
  if (G.TickerTo > static_cast<int>(text.size())) G.TickerTo = static_cast<int16_t>(text.size());
  if (G.TickerTo > kWindow) ++G.TickerFrom;
  if (G.TickerFrom > G.TickerTo) {
    G.TickerFrom = 1;
    G.TickerTo = 1;
  }
  // Restarting at 1, not 0, makes every later step come 19999 polls after the one before.
  G.TickerCounter = 1;
}

void OversellWarning() {
  ClearBar();
  std::string text = Text(TextId::kOversellWarning);
  text += std::to_string(G.OversoldCompany);
  text += '.';
  Gfx().SetColor(14);
  Gfx().SetTextStyle(DefaultFont, HorizDir, 1);
  Gfx().OutTextXY(104, 70, text);
  ErrorSound();
  ErrorSound();
  Con().Delay(250);
}

}  // namespace kotir
