// The help ticker in the box under the title, stepped by counting the polls of the key wait,
// and the oversell warning that takes over the same bar until the next step.
#include "screen/ticker.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "game/state/game_state.h"
#include "machine/seam/platform.h"
#include "screen/layout.h"
#include "screen/sounds.h"
#include "screen/texts.h"

namespace kotir {

namespace {

constexpr int kWindow = 27;
// The English warning holds the bar for this many of the ticker's steps (some 2.5 s), as the
// original's, gone at the next step, is hard to read; only the picture waits, the ticker's
// window moves on as ever.
constexpr int kWarningSteps = 14;

thread_local int warning_steps_left = 0;
thread_local std::string warning_shown;

// 27 full blocks at magnification 2 make the bar, in the box's own blue.
void ClearBar() {
  Surface& gfx = Gfx();
  gfx.SetTextStyle(DefaultFont, HorizDir, 2);
  gfx.SetColor(1);
  ResetViewport();
  gfx.OutTextXY(103, 66, std::string(kWindow, '\xDB'));
}

void DrawWarning(const std::string& text) {
  Gfx().SetColor(14);
  Gfx().SetTextStyle(DefaultFont, HorizDir, 1);
  Gfx().OutTextXY(104, 70, text);
}

}  // namespace

std::string CompanyName(int company) {
  std::string name;
  for (int line = 1; line <= 4; ++line) {
    std::string_view word = GameState::CompanyNameLines[company][line];
    while (!word.empty() && word.front() == ' ') word.remove_prefix(1);
    while (!word.empty() && word.back() == ' ') word.remove_suffix(1);
    if (word.empty()) continue;
    if (!name.empty()) name += ' ';
    name += word;
  }
  return name;
}

void StepTicker() {
  ClearBar();
  const bool warning_held = warning_steps_left > 0;
  if (warning_held) {
    --warning_steps_left;
    DrawWarning(warning_shown);
  }
  const std::string& text = G.TickerText.str();
  const size_t from = static_cast<size_t>(G.TickerFrom > 0 ? G.TickerFrom : 1);
  const int count = G.TickerTo - G.TickerFrom + 1;
  std::string window;
  if (from <= text.size() && count > 0) window = text.substr(from - 1, count);
  if (window.size() > kWindow) window.resize(kWindow);
  if (G.TickerTo < kWindow) window.insert(0, kWindow - window.size(), ' ');
  Gfx().SetColor(12);
  if (!warning_held) Gfx().OutTextXY(104, 66, window);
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

void ForgetWarning() { warning_steps_left = 0; }

void OversellWarning() {
  ClearBar();
  std::string text = Text(TextId::kOversellWarning);
  if (CurrentLanguage() == Language::kEnglish) {
    // The name says which company at a glance; the line stays within the bar's 54 cells.
    text.erase(0, text.find_first_not_of(' '));
    text += CompanyName(G.OversoldCompany);
    text += ").";
    text.insert(0, (54 - std::min<size_t>(text.size(), 54)) / 2, ' ');
    warning_shown = text;
    warning_steps_left = kWarningSteps;
  } else {
    text += std::to_string(G.OversoldCompany);
    text += '.';
  }
  DrawWarning(text);
  ErrorSound();
  ErrorSound();
  Con().Delay(250);
}

}  // namespace kotir
