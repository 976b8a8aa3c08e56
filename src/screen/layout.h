// The static trading screen: the frame, panels, labels, chart frame and legend.
#pragma once

namespace kotir {

// Viewport to the whole screen, clipping on.
void ResetViewport();
// A bevelled frame of kind 0, 1 or 2 with a filled interior; returns with the viewport on it.
void DrawPanel(int kind, int x1, int y1, int x2, int y2, int fill);
// `show_quote` draws the day's quote at its place among the ovals, after the day's caption and
// before the cash's: the game hands in its rule (UpdatePrices), which stands above the screen.
void DrawTradingScreen(void (*show_quote)());

}  // namespace kotir
