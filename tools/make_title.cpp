// Draws the title picture with the game's own surface and writes it as a 16-colour PCX file,
// with its subtitle and prompt in the language asked for (the original's Russian by default).
// Usage: make_title <out path> [ru|en]
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "base/formats/cp866.h"
#include "base/formats/pcx_format.h"
#include "base/text/language.h"
#include "machine/seam/surface.h"
#include "screen/texts.h"
#include "title_art.h"

namespace kotir {
namespace {

// A colour that appears nowhere while a box is filled, so the flood covers the whole viewport.
constexpr int kNoBorder = kDarkRed;

// Both corners belong to the box. The flood starts at (0, 0) of the viewport, which is the box's
// own top left corner, and clipping keeps it inside. It stops at kNoBorder pixels, so a box must
// not be filled over dark red that is already drawn. The full viewport is restored because the
// other drawing uses screen coordinates.
void FillBox(Surface& s, int x1, int y1, int x2, int y2, int colour) {
  s.SetViewPort(x1, y1, x2, y2, ClipOn);
  s.SetFillStyle(SolidFill, colour);
  s.FloodFill(0, 0, kNoBorder);
  s.SetViewPort(0, 0, s.GetMaxX(), s.GetMaxY(), ClipOn);
}

void Panel(Surface& s, int x1, int y1, int x2, int y2, int fill, int edge) {
  FillBox(s, x1, y1, x2, y2, fill);
  s.SetColor(edge);
  s.Rectangle(x1, y1, x2, y2);
}

// Counts one 8-pixel cell per byte, so the text must already be CP866: in UTF-8 a Cyrillic letter
// takes two bytes and would count double. The heading's 13 letters at magnification 4 give 13 * 8
// * 4 = 416 pixels.
int TextWidth(std::string_view cp866, int magnification) {
  return static_cast<int>(cp866.size()) * 8 * magnification;
}

// The magnification goes back to 1 afterwards but the colour stays changed, so a caller that goes
// on to draw lines must set its own.
void Text(Surface& s, int x, int y, std::string_view utf8, int magnification, int colour) {
  s.SetTextStyle(DefaultFont, HorizDir, magnification);
  s.SetColor(colour);
  s.OutTextXY(x, y, Cp866(utf8));
  s.SetTextStyle(DefaultFont, HorizDir, 1);
}

void CentredText(Surface& s, int y, std::string_view utf8, int magnification, int colour) {
  const int x = (kScreenWidth - TextWidth(Cp866(utf8), magnification)) / 2;
  Text(s, x, y, utf8, magnification, colour);
}

void CentredText(Surface& s, int y, Language language, TextId id, int magnification, int colour) {
  // TextIn gives CP866 and the other overload takes UTF-8, so the text is converted here and back
  // again further down.
  CentredText(s, y, Utf8FromCp866(TextIn(language, id)), magnification, colour);
}

// (x, y) is the centre. The bronze disc goes first, two pixels right and down, so that the gold
// one leaves only a crescent of it showing as a shadow.
void Coin(Surface& s, int x, int y) {
  s.SetFillStyle(SolidFill, kBronze);
  s.SetColor(kBronze);
  s.FillEllipse(x + 2, y + 2, 22, 22);
  s.SetFillStyle(SolidFill, kGold);
  s.SetColor(kPaleGold);
  s.FillEllipse(x, y, 22, 22);
  s.SetColor(kBronze);
  s.Ellipse(x, y, 0, 360, 16, 16);
  // At magnification 2 the sign is 16 x 16 pixels, so stepping back 8 each way centres it.
  Text(s, x - 8, y - 8, "$", 2, kBronze);
}

void Heading(Surface& s, Language language) {
  constexpr std::string_view kName = "КОТИРОВАЛЬЩИК";
  constexpr int kY = 34;
  // A bronze shadow, then the gold letters with a pale top edge.
  CentredText(s, kY + 4, kName, 4, kBronze);
  CentredText(s, kY + 3, kName, 4, kBronze);
  CentredText(s, kY - 1, kName, 4, kPaleGold);
  // Drawn last, so the earlier passes show only where they stick out above and below the gold.
  CentredText(s, kY, kName, 4, kGold);

  const int x1 = (kScreenWidth - TextWidth(Cp866(kName), 4)) / 2;
  const int x2 = kScreenWidth - x1 - 1;
  s.SetColor(kBronze);
  s.Line(x1, 80, x2, 80);
  s.SetColor(kGold);
  s.Line(x1, 79, x2, 79);
  const int mid = kScreenWidth / 2;
  // Two triangles make a diamond on the rule: nine pixels wide at y = 79 when d is 0, narrowing to
  // one pixel at 75 and, in the next loop, at 83.
  for (int d = 0; d <= 4; ++d) s.Line(mid - 4 + d, 79 - d, mid + 4 - d, 79 - d);
  for (int d = 0; d <= 4; ++d) s.Line(mid - 4 + d, 79 + d, mid + 4 - d, 79 + d);

  CentredText(s, 92, language, TextId::kTitleSubtitle, 2, kSilver);
  Coin(s, 68, 52);
  Coin(s, kScreenWidth - 69, 52);
}

// MakeCandles puts high at least one point above both open and close, and low at least one below.
struct Candle {
  int open, close, high, low;  // price points
};

// A fixed walk along a rising wave, so that every build draws the same picture.
std::vector<Candle> MakeCandles(int count) {
  uint32_t seed = 0x4B4F5449;
  // Returns 0 to range - 1 from the upper half of the state, as the low bits of such a generator
  // repeat quickly. The order of the calls below is part of the picture: adding or moving one
  // changes the values that follow.
  auto next = [&seed](int range) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 16) % static_cast<uint32_t>(range));
  };
  std::vector<Candle> candles;
  int price = 58;
  for (int i = 0; i < count; ++i) {
    // Runs from 0 to 1 across the chart, which needs a count of at least 2.
    const double t = static_cast<double>(i) / (count - 1);
    const int target = static_cast<int>(58 + 84 * t + 16 * std::sin(t * 7.0));
    // The close strays up to 6 points either side of the wave. The last target is 152, so the
    // highest possible high is 152 + 6 + 7 = 165, exactly the chart's kHighPrice.
    const int close = target + next(13) - 6;
    const int high = std::max(price, close) + 1 + next(7);
    const int low = std::min(price, close) - 1 - next(7);
    candles.push_back({price, close, high, low});
    // The next candle opens within 2 points of this close.
    price = close + next(5) - 2;
  }
  return candles;
}

void Chart(Surface& s) {
  constexpr int kLeft = 24, kTop = 128, kRight = 615, kBottom = 354;
  Panel(s, kLeft, kTop, kRight, kBottom, kPanel, kSteel);
  s.SetColor(kSteel);
  s.Rectangle(kLeft + 2, kTop + 2, kRight - 2, kBottom - 2);

  constexpr int kPlotLeft = 70, kPlotRight = 603, kPlotTop = 142, kPlotBottom = 300;
  constexpr int kVolumeTop = 310, kVolumeBottom = 342;
  constexpr int kLowPrice = 35, kHighPrice = 165;
  // Higher prices get smaller y. Multiplying before dividing keeps the integer result close: price
  // 100 gives 300 - 65 * 158 / 130 = 221.
  auto price_y = [](int price) {
    return kPlotBottom - (price - kLowPrice) * (kPlotBottom - kPlotTop) / (kHighPrice - kLowPrice);
  };

  for (int price = 50; price <= 150; price += 25) {
    s.SetColor(kGrid);
    s.Line(kPlotLeft, price_y(price), kPlotRight, price_y(price));
    const std::string label = std::to_string(price);
    // Right-aligned to end 10 pixels left of the plot, and raised 4 so that the 8-pixel digits
    // centre on the grid line.
    Text(s, kPlotLeft - 10 - TextWidth(label, 1), price_y(price) - 4, label, 1, kGrey);
  }
  s.SetColor(kGrid);
  // Thirteen steps of 41 span the 533 pixels exactly, so the last line falls on kPlotRight.
  for (int x = kPlotLeft; x <= kPlotRight; x += 41) s.Line(x, kPlotTop, x, kVolumeBottom);
  s.SetColor(kSteel);
  s.Line(kPlotLeft, kPlotBottom + 5, kPlotRight, kPlotBottom + 5);
  Text(s, kLeft + 12, kTop + 8, "$", 1, kGrey);

  constexpr int kStep = 20;
  // Gives 513 / 20 + 1 = 26 candles. Their centres run from 86 to 586, which leaves room for the
  // 6-pixel half bodies on both sides.
  const int count = (kPlotRight - kPlotLeft - 20) / kStep + 1;
  const int first_x = kPlotLeft + (kPlotRight - kPlotLeft - (count - 1) * kStep) / 2;
  const std::vector<Candle> candles = MakeCandles(count);
  std::vector<int> centres;
  for (int i = 0; i < count; ++i) {
    const Candle& c = candles[i];
    const int x = first_x + i * kStep;
    centres.push_back(x);
    const bool rising = c.close >= c.open;
    const int body = rising ? kGreen : kRed;
    const int shade = rising ? kDarkGreen : kDarkRed;

    // The bar height comes from the candle's range: a range of 10 gives 8 + 15 = 23 pixels. From
    // 16 up it reaches the 32 pixels of the strip, and the max below cuts off the rest.
    const int volume = 8 + (c.high - c.low) * 3 / 2;
    FillBox(s, x - 5, std::max(kVolumeTop, kVolumeBottom - volume), x + 5, kVolumeBottom,
            kDeepTeal);
    s.SetColor(kGrid);
    s.Line(x - 5, std::max(kVolumeTop, kVolumeBottom - volume), x + 5,
           std::max(kVolumeTop, kVolumeBottom - volume));

    s.SetColor(body);
    // The wick goes first so that the body covers its middle.
    s.Line(x, price_y(c.high), x, price_y(c.low));
    const int top = price_y(std::max(c.open, c.close));
    // A body is at least three rows high, so a candle that closes where it opened still shows.
    const int bottom = std::max(top + 2, price_y(std::min(c.open, c.close)));
    for (int y = top; y <= bottom; ++y) {
      s.SetColor(rising ? body : shade);
      s.Line(x - 6, y, x + 6, y);
    }
    s.SetColor(body);
    s.Rectangle(x - 6, top, x + 6, bottom);
  }

  // A moving average over the candles, thick, in cyan.
  s.SetLineStyle(SolidLn, 0, ThickWidth);
  s.SetColor(kCyan);
  constexpr int kAverage = 4;
  int last_x = 0, last_y = 0;
  for (int i = 0; i < count; ++i) {
    int sum = 0, n = 0;
    // The first three points average the closes there are so far; n is never 0, because j always
    // reaches i.
    for (int j = std::max(0, i - kAverage + 1); j <= i; ++j, ++n) sum += candles[j].close;
    const int y = price_y(sum / n);
    if (i > 0) s.Line(last_x, last_y, centres[i], y);
    last_x = centres[i];
    last_y = y;
  }
  // Without this the panels drawn next would get thick edges.
  s.SetLineStyle(SolidLn, 0, NormWidth);
}

void Companies(Surface& s) {
  struct Company {
    std::string_view name;
    bool rising;
  };
  constexpr std::array<Company, 4> kCompanies = {{
      {"Bank of America", true},
      {"Coca Cola", true},
      {"Hitachi", false},
      {"General Motors", true},
  }};
  // Two columns of 288 with a gap of 16 end at x = 615, in line with the chart's right edge.
  constexpr int kWidth = 288, kHeight = 30, kGapX = 16, kGapY = 8, kLeft = 24, kTop = 366;
  for (size_t i = 0; i < kCompanies.size(); ++i) {
    const int x = kLeft + static_cast<int>(i % 2) * (kWidth + kGapX);
    const int y = kTop + static_cast<int>(i / 2) * (kHeight + kGapY);
    Panel(s, x, y, x + kWidth - 1, y + kHeight - 1, kPanel, kSteel);
    FillBox(s, x + 1, y + 1, x + 4, y + kHeight - 2, kGold);
    // At 16 pixels a letter, 15 letters end before the triangle at x + 266; a longer name would
    // run into it.
    Text(s, x + 12, y + 7, kCompanies[i].name, 2, kWhite);

    // A small triangle for the day's direction.
    const int tx = x + kWidth - 16, ty = y + kHeight / 2;
    s.SetColor(kCompanies[i].rising ? kGreen : kRed);
    // Row d is 2d + 1 pixels wide. A rising triangle starts from its tip at the top and a falling
    // one from its tip at the bottom.
    for (int d = 0; d <= 6; ++d) {
      const int row = kCompanies[i].rising ? ty - 4 + d : ty + 4 - d;
      s.Line(tx - d, row, tx + d, row);
    }
  }
}

void Frame(Surface& s) {
  s.SetColor(kBronze);
  s.Rectangle(6, 6, s.GetMaxX() - 6, s.GetMaxY() - 6);
  s.SetColor(kGold);
  s.Rectangle(9, 9, s.GetMaxX() - 9, s.GetMaxY() - 9);
}

PcxPicture DrawTitle(Language language) {
  Surface s;
  s.Reset();
  // The background must come first, as it covers the whole screen.
  FillBox(s, 0, 0, s.GetMaxX(), s.GetMaxY(), kNight);
  Frame(s);
  Heading(s, language);
  Chart(s);
  Companies(s);
  CentredText(s, 450, language, TextId::kTitlePrompt, 1, kGrey);

  PcxPicture picture;
  picture.width = kScreenWidth;
  picture.height = kScreenHeight;
  picture.palette = kTitlePalette;
  picture.pixels.assign(s.pixels(), s.pixels() + size_t{kScreenWidth} * kScreenHeight);
  return picture;
}

}  // namespace
}  // namespace kotir

int main(int argc, char** argv) {
  kotir::Language language = kotir::kDefaultLanguage;
  if (argc < 2 || argc > 3 || (argc == 3 && !kotir::ParseLanguage(argv[2], language))) {
    std::fprintf(stderr, "usage: make_title <out path> [ru|en]\n");
    return 2;
  }
  const std::vector<uint8_t> file = kotir::EncodePcx(kotir::DrawTitle(language));
  std::ofstream out(argv[1], std::ios::binary);
  out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  // Closing flushes the data, so the test below catches a failed open, write or flush alike.
  out.close();
  if (!out) {
    std::fprintf(stderr, "make_title: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
