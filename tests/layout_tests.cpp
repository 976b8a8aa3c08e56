// The static trading screen: panels, ticker box, ovals, labels, the chart frame and the legend.
#include <gtest/gtest.h>

#include <string>

#include "base/formats/cp866.h"
#include "game/main_routine.h"
#include "game/prices.h"
#include "game/state/game_state.h"
#include "machine/seam/platform.h"
#include "screen/displays.h"
#include "screen/formats.h"
#include "screen/layout.h"
#include "screen/texts.h"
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

void FreshScreen() { testing::FreshScreenState(); }

TEST(HelpText, IsThe149CharactersOfTheOriginal) {
  EXPECT_EQ(TextIn(Language::kRussian, TextId::kHelpText).size(), 149u);
  EXPECT_EQ(TextIn(Language::kRussian, TextId::kHelpText),
            Cp866("Клавишами управления курсором, \"Enter\", \"Tab\" пытайтесь подобрать "
                  "оптимальный вариант.       Клавишей \"F2\" окончательный ввод.       "
                  "\"F10\"-конец игры"));
}

struct PanelCase {
  int kind;
  std::vector<int> rings;  // from the outside in
};

// Rings at their offsets, white corner lines, the interior filled, nothing outside.
TEST(DrawPanel, RingsCornersAndInterior) {
  static const PanelCase kCases[] = {
      {0, {15}},
      {1, {15, 8, 7}},
      {2, {15, 8, 7, 7, 7, 7, 8, 8, 15}},
  };
  // The unary plus turns the lambda, which captures nothing, into a plain function pointer; it can
  // still reach kCases because that table is static.
  RunOnDevice(+[] {
    for (const PanelCase& c : kCases) {
      FreshScreen();
      const int x1 = 100, y1 = 120, x2 = 220, y2 = 200;
      DrawPanel(c.kind, x1, y1, x2, y2, 4);
      // n is the index of the innermost ring, so the interior begins n + 1 pixels in from each
      // edge. Kind 1 has three rings, so n is 2 and its interior runs from 103,123 to 217,197.
      const int n = static_cast<int>(c.rings.size()) - 1;
      ExpectedPicture expected(0);
      for (int i = 0; i <= n; ++i) {
        const uint8_t ring = static_cast<uint8_t>(c.rings[i]);
        expected.Fill({x1 + i, y1 + i, x2 - i, y1 + i}, ring);
        expected.Fill({x1 + i, y2 - i, x2 - i, y2 - i}, ring);
        expected.Fill({x1 + i, y1 + i, x1 + i, y2 - i}, ring);
        expected.Fill({x2 - i, y1 + i, x2 - i, y2 - i}, ring);
      }
      // Each ring's corner pixels turn white, which draws the four diagonals. This has to follow
      // the ring fills, since the edges of a ring cover its corners too.
      for (int i = 0; i <= n; ++i) {
        expected.Fill({x1 + i, y1 + i, x1 + i, y1 + i}, 15);
        expected.Fill({x1 + i, y2 - i, x1 + i, y2 - i}, 15);
        expected.Fill({x2 - i, y1 + i, x2 - i, y1 + i}, 15);
        expected.Fill({x2 - i, y2 - i, x2 - i, y2 - i}, 15);
      }
      expected.Fill({x1 + n + 1, y1 + n + 1, x2 - n - 1, y2 - n - 1}, 4);
      // The comparison takes in the whole screen, so a pixel drawn outside the panel fails it as
      // well.
      EXPECT_TRUE(expected.Matches(CapturePicture(), {0, 0, 639, 479})) << "kind " << c.kind;
      // DrawPanel leaves the viewport on the interior, so what is drawn next is placed relative to
      // it. For kind 2, with nine rings, that is 109,129 to 211,191.
      const Surface::ViewPort& view = Gfx().viewport();
      EXPECT_EQ(view.x1, x1 + n + 1);
      EXPECT_EQ(view.y1, y1 + n + 1);
      EXPECT_EQ(view.x2, x2 - n - 1);
      EXPECT_EQ(view.y2, y2 - n - 1);
      EXPECT_EQ(Gfx().line_thickness(), NormWidth);
    }
  });
}

// What the whole screen is checked against, built once per run of DrawTradingScreen.
struct Screen {
  Picture picture;
  Picture background;  // the interleave pattern over the whole screen
  // Companies are counted from 1, so slot 0 stays empty.
  std::string bid[5], ask[5];
};

// The screen is drawn once, before the first test, and the tests read it through the const
// accessors. None of them may draw on it or rely on the order they run in.
class TradingScreen : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    RunOnDevice([] {
      FreshScreen();
      G.InitialSum = 5000;
      InitLayout();
      DrawTradingScreen(UpdatePrices);
      // The picture is copied inside the run, so the tests can look at it after the program on the
      // device has ended.
      screen_.picture = CapturePicture();
      // The state DrawTradingScreen leaves, checked here while the program runs.
      EXPECT_EQ(Gfx().viewport().x1, 0);
      EXPECT_EQ(Gfx().viewport().y1, 0);
      EXPECT_EQ(Gfx().viewport().x2, 639);
      EXPECT_EQ(Gfx().viewport().y2, 479);
      EXPECT_EQ(Gfx().text_magnification(), 1);
      EXPECT_EQ(Gfx().line_thickness(), NormWidth);
      // Only the palette entry of index 0 changes. Pictures hold colour indices, so a background
      // pixel still compares as 0 in the tests below.
      EXPECT_EQ(Gfx().palette()[0], kVgaPalette[2]);
      for (int i = 1; i <= CompanyCount; ++i) {
        // The texts are kept now because they belong to the prices just drawn; G is global and may
        // hold other prices later.
        screen_.bid[i] = PriceText(G.BidPrice[i]).str();
        screen_.ask[i] = PriceText(G.AskPrice[i]).str();
      }
      EXPECT_EQ(G.ChartOriginX, 40);
      EXPECT_EQ(G.ChartOriginY, 455);
      EXPECT_EQ(G.TickerText.str(), TextIn(Language::kRussian, TextId::kHelpText));
    });
    // The pattern is made on a surface of its own, so the expected background is never taken from
    // the picture under test.
    Surface pattern;
    pattern.SetFillStyle(InterleaveFill, 12);
    pattern.FloodFill(0, 0, 5);
    screen_.background = PictureOf(pattern);
  }
  const Picture& picture() const { return screen_.picture; }
  const Picture& background() const { return screen_.background; }
  ExpectedPicture OnBackground() const { return ExpectedPicture(screen_.background); }
  const std::string& bid(int company) const { return screen_.bid[company]; }
  const std::string& ask(int company) const { return screen_.ask[company]; }

 private:
  // One drawing of the screen for the whole suite.
  static inline Screen screen_;
};

TEST_F(TradingScreen, BackgroundMarkAndTitle) {
  // Guards the comparisons that follow: the first row must hold both colours and no third one. A
  // blank or solid fill would otherwise turn the expected background into something that proves
  // little.
  int red = 0, clear = 0;
  for (int x = 0; x < 640; ++x) {
    red += background().at(x, 0) == 12 ? 1 : 0;
    clear += background().at(x, 0) == 0 ? 1 : 0;
  }
  ASSERT_TRUE(red > 0 && clear > 0 && red + clear == 640) << "an interleave of 12 and 0";
  ExpectedPicture expected = OnBackground();
  // The rows above the title, which starts at 14, and the two columns left of the row labels,
  // which start at 2, show nothing but the pattern.
  EXPECT_TRUE(expected.Matches(picture(), {0, 0, 639, 13}));
  EXPECT_TRUE(expected.Matches(picture(), {0, 0, 1, 479}));

  // Of the mark only the rows under the chart panel stay.
  expected.Text(546, 456, "*MRX*", 2, 15);
  // The four copies each move one pixel right and down, and later ones cover earlier ones. With
  // the two white copies first, only a white edge is left around the green, so the order matters.
  expected.Text(547, 457, "*MRX*", 2, 15);
  expected.Text(548, 458, "*MRX*", 2, 2);
  expected.Text(549, 459, "*MRX*", 2, 2);
  // The chart panel ends at row 468, so the comparison starts at 469.
  EXPECT_TRUE(expected.Matches(picture(), {540, 469, 639, 479}));
  // At magnification 2 a character is 16 rows high, so the lowest copy, from 459, ends at row 474.
  // Counting both colours makes sure the match above compared a visible mark and not two empty
  // strips.
  int white = 0, green = 0;
  for (int y = 469; y <= 474; ++y) {
    for (int x = 546; x < 640; ++x) {
      white += picture().at(x, y) == 15 ? 1 : 0;
      green += picture().at(x, y) == 2 ? 1 : 0;
    }
  }
  EXPECT_GT(white, 0);
  EXPECT_GT(green, 0);
  // Green serves as the witness that the panel covers the upper part of the mark. White would not
  // do, because the panel's own frame is white.
  for (int y = 456; y <= 468; ++y) {
    for (int x = 546; x < 640; ++x) ASSERT_NE(picture().at(x, y), 2) << x << "," << y;
  }

  const std::string title = Cp866("КОТИРОВАЛЬЩИК");
  // Built like the mark, with two copies as the edge and two on top. Thirteen letters of 32 pixels
  // end at column 529 in the last copy, inside the compared area.
  expected.Text(111, 14, title, 4, 15);
  expected.Text(112, 15, title, 4, 15);
  expected.Text(113, 16, title, 4, 13);
  expected.Text(114, 17, title, 4, 13);
  EXPECT_TRUE(expected.Matches(picture(), {100, 14, 545, 52}));
}

TEST_F(TradingScreen, CompanyPanels) {
  const int kRings[] = {15, 8, 7, 7, 7, 7, 8, 8, 15};
  for (int i = 1; i <= CompanyCount; ++i) {
    // The panels stand 110 pixels apart, so their left edges are at 115, 225, 335 and so on, each
    // with its right edge 80 further on.
    const int x1 = 115 + 110 * (i - 1), x2 = x1 + 80;
    // The rings are probed at the middle of each side, where no corner pixel can interfere, and
    // the corner lines only along the top left and bottom right diagonals.
    for (int k = 0; k <= 8; ++k) {
      EXPECT_EQ(picture().at(x1 + 40, 100 + k), kRings[k]) << "panel " << i << " ring " << k;
      EXPECT_EQ(picture().at(x1 + 40, 250 - k), kRings[k]) << "panel " << i << " ring " << k;
      EXPECT_EQ(picture().at(x1 + k, 175), kRings[k]) << "panel " << i << " ring " << k;
      EXPECT_EQ(picture().at(x2 - k, 175), kRings[k]) << "panel " << i << " ring " << k;
      EXPECT_EQ(picture().at(x1 + k, 100 + k), 15) << "panel " << i;
      EXPECT_EQ(picture().at(x2 - k, 250 - k), 15) << "panel " << i;
    }

    // The interior: headings and the day-0 prices in the text colour on the panel colour.
    const int x = 128 + 110 * (i - 1);
    const uint8_t ink = static_cast<uint8_t>(G.TextColor[i]);
    // Starting from the panel colour, the expected picture holds just these texts. The strip from
    // row 233 down, where the holdings row lies, must therefore still be empty.
    ExpectedPicture expected(static_cast<uint8_t>(G.BackColor[i]));
    expected.Text(x, 115, G.CompanyNameLines[i][1], 1, ink);
    expected.Text(x, 125, G.CompanyNameLines[i][2], 1, ink);
    expected.Text(x, 135, G.CompanyNameLines[i][3], 1, ink);
    expected.Text(x + 3, 168, Cp866(" ЦЕНА"), 1, ink);
    expected.Text(x + 3, 175, Cp866(" ────"), 1, ink);
    expected.Text(x, 181, Cp866("закупки"), 1, ink);
    expected.Text(x, 190, bid(i), 1, ink);
    expected.Text(x, 200, Cp866("продажи"), 1, ink);
    expected.Text(x, 209, ask(i), 1, ink);
    expected.Text(x + 3, 216, Cp866(" ────"), 1, ink);
    // In the first panel this starts at column 123, on the innermost ring, and its eight
    // characters end at 186, the last interior column. The comparison starts at 124, so the column
    // on the ring is not checked.
    expected.Text(x - 5, 223, Cp866("ИХ У ВАС"), 1, ink);
    // The percent change of day 0 is the price model's; only its cell is left out.
    EXPECT_TRUE(
        expected.Matches(picture(), {x1 + 9, 109, x2 - 9, 241}, {{x + 10, 152, x + 41, 159}}))
        << "panel " << i;
  }
}

// Three nested fills leave a white and a yellow line around the blue. Since the whole box is
// compared, this also shows that no ticker character is drawn yet, although G.TickerText already
// holds the help text.
TEST_F(TradingScreen, TickerBoxIsPlainBlue) {
  ExpectedPicture expected(0);
  expected.Fill({100, 60, 540, 90}, 15);
  expected.Fill({101, 61, 539, 89}, 14);
  expected.Fill({102, 62, 538, 88}, 1);
  EXPECT_TRUE(expected.Matches(picture(), {100, 60, 540, 90}));
}

struct CaptionCase {
  int x1, y1, fill, ink;
  const char* line1;
  const char* line2;
};

TEST_F(TradingScreen, CaptionPanels) {
  static const CaptionCase kCases[] = {
      {18, 100, 9, 15, "Текущий", " День"},
      {558, 100, 10, 8, "Текущий", "Остаток"},
      {558, 180, 12, 14, "Текущий", " Долг"},
      {18, 180, 15, 8, "Текущая", "Прибыль"},
  };
  for (const CaptionCase& c : kCases) {
    // The panels share one size: the first spans columns 18 to 82 and rows 100 to 125.
    const int x2 = c.x1 + 64, y2 = c.y1 + 25;
    ExpectedPicture expected(0);
    // Each fill covers the middle of the one before, which leaves one-pixel rings of 15, 8 and 7
    // around the caption's own colour.
    expected.Fill({c.x1, c.y1, x2, y2}, 15);
    expected.Fill({c.x1 + 1, c.y1 + 1, x2 - 1, y2 - 1}, 8);
    expected.Fill({c.x1 + 2, c.y1 + 2, x2 - 2, y2 - 2}, 7);
    expected.Fill({c.x1 + 3, c.y1 + 3, x2 - 3, y2 - 3}, static_cast<uint8_t>(c.fill));
    for (int k = 0; k <= 2; ++k) {
      expected.Fill({c.x1 + k, c.y1 + k, c.x1 + k, c.y1 + k}, 15);
      expected.Fill({c.x1 + k, y2 - k, c.x1 + k, y2 - k}, 15);
      expected.Fill({x2 - k, c.y1 + k, x2 - k, c.y1 + k}, 15);
      expected.Fill({x2 - k, y2 - k, x2 - k, y2 - k}, 15);
    }
    expected.Text(c.x1 + 5, c.y1 + 4, Cp866(c.line1), 1, static_cast<uint8_t>(c.ink));
    expected.Text(c.x1 + 5, c.y1 + 12, Cp866(c.line2), 1, static_cast<uint8_t>(c.ink));
    // The second line names the failing case, because the first line is the same in three of them.
    EXPECT_TRUE(expected.Matches(picture(), {c.x1, c.y1, x2, y2})) << c.line2;
  }
}

TEST_F(TradingScreen, OvalsAndTheirHighlights) {
  // Day oval, day 0.
  EXPECT_TRUE(testing::ShowsText(picture(), 28, 138, "000", 14, 2));
  EXPECT_EQ(picture().at(49, 157), 15);
  EXPECT_EQ(picture().at(49, 155), 9);
  // Remainder oval: its first text stands until the first ShowBalance.
  ExpectedPicture remainder(10);
  // Eleven characters from column 546 end at 633. The comparison leaves out two columns at either
  // end, and does the same for the profit text below.
  remainder.Text(546, 142, "000.000.023", 1, 9);
  EXPECT_TRUE(remainder.Matches(picture(), {548, 142, 631, 149}));
  EXPECT_EQ(picture().at(589, 157), 8);
  // A pixel of the background pattern inside the oval shows that no fill has run there.
  EXPECT_EQ(picture().at(589, 152), 10);
  // The debt oval is not filled yet: only its arcs stand on the background.
  EXPECT_EQ(picture().at(589, 225), background().at(589, 225));
  EXPECT_EQ(picture().at(570, 230), background().at(570, 230));
  // Profit oval.
  ExpectedPicture profit(15);
  profit.Text(6, 222, "000.000.000", 1, 13);
  EXPECT_TRUE(profit.Matches(picture(), {8, 222, 91, 229}));
  EXPECT_EQ(picture().at(49, 237), 8);

  // The tops of the arcs, each centre one pixel up and left of the one before.
  struct Top {
    int x, y, color;
  };
  // Each further arc is one row higher. Its column moves left for the two ovals at the right of
  // the screen, and right for the two at the left.
  const Top kTops[] = {
      {50, 132, 14},  {51, 131, 14},                   // day
      {588, 132, 11}, {587, 131, 11}, {586, 130, 11},  // remainder
      {588, 212, 14}, {587, 211, 14}, {586, 210, 14},  // debt
      {50, 212, 13},  {51, 211, 13},  {52, 210, 13},   // profit
  };
  for (const Top& top : kTops) {
    EXPECT_EQ(picture().at(top.x, top.y), top.color) << top.x << "," << top.y;
  }
  // The arcs are upper arcs: under the debt oval's centre there is no arc.
  EXPECT_EQ(picture().at(588, 236), background().at(588, 236));
}

TEST_F(TradingScreen, RowLabelsEachWrittenTwice) {
  struct Label {
    const char* text;
    int x, y, color;
  };
  const Label kLabels[] = {
      {" ПОКУПАЕМ:", 2, 264, 15}, {"количество ->", 2, 275, 15}, {"  на сумму", 2, 284, 15},
      {"ИТОГО", 563, 257, 15},    {"  ПРОДАЕМ:", 2, 304, 11},    {"количество ->", 2, 315, 11},
      {"  на сумму", 2, 324, 11},
  };
  ExpectedPicture expected = OnBackground();
  for (const Label& label : kLabels) {
    const std::string text = Cp866(label.text);
    expected.Text(label.x, label.y, text, 1, static_cast<uint8_t>(label.color));
    // The second copy, one pixel to the right, widens the strokes. The longest label has 13
    // characters and ends at column 106 in this copy, within the compared area.
    expected.Text(label.x + 1, label.y, text, 1, static_cast<uint8_t>(label.color));
  }
  // Row 255 lies below the company panels, which end at 250, so on this strip there is only the
  // pattern and the labels.
  EXPECT_TRUE(expected.Matches(picture(), {0, 255, 120, 335}));
  EXPECT_TRUE(expected.Matches(picture(), {555, 255, 639, 266}));
}

TEST_F(TradingScreen, ChartFrameCaptionAndLegend) {
  ExpectedPicture expected(0);
  // The full fill followed by a smaller one leaves a one-pixel white frame around the grey panel.
  expected.Fill({5, 340, 635, 468}, 15);
  expected.Fill({6, 341, 634, 467}, 8);
  expected.Text(63, 343, Cp866("Стоимостные характеристики по отношению к начальной сумме"), 1, 15);
  expected.Text(565, 445, Cp866("Текущий"), 1, 15);
  expected.Text(565, 458, Cp866(" День"), 1, 15);
  expected.Fill({552, 455, 625, 455}, 15);  // the day axis runs on under the legend
  expected.Fill({40, 350, 40, 351}, 15);    // the value axis reaches above the grid
  expected.Fill({552, 354, 560, 356}, 14);
  expected.Text(567, 352, Cp866("ЗАТРАТЫ"), 1, 14);
  expected.Fill({552, 374, 560, 376}, 11);
  expected.Text(567, 372, Cp866("ПОСТУП-"), 1, 11);
  expected.Text(567, 380, Cp866("ЛЕНИЯ"), 1, 11);
  expected.Fill({552, 401, 560, 403}, 13);
  expected.Text(567, 399, Cp866("ПРИБЫЛЬ"), 1, 13);
  // The grid itself is the chart's own test; here only that it stands, labelled from 0.
  EXPECT_TRUE(expected.Matches(picture(), {5, 340, 635, 468}, {{10, 352, 551, 465}}));
  // Three probes stand in for the grid: the origin, the opposite corner and the inside of a cell.
  // The axis runs from column 40 to 540 for the labels 0 to 50, which is ten pixels a day.
  EXPECT_EQ(picture().at(40, 455), 15);
  EXPECT_EQ(picture().at(540, 355), 15);
  EXPECT_EQ(picture().at(50, 445), 8);
  EXPECT_TRUE(testing::ShowsText(picture(), 45, 458, "0", 15));  // right of the value axis
  EXPECT_TRUE(testing::ShowsText(picture(), 529, 458, " 50", 15));
}

}  // namespace
}  // namespace kotir
