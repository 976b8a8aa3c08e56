// The results screen on the in-memory device: the rows with their verdicts and rounding, the
// picture around them, the rising tone, the final key and the exit code.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/formats/cp866.h"
#include "game/results.h"
#include "game/state/game_state.h"
#include "machine/kits/graphics.h"
#include "machine/seam/platform.h"
#include "machine/seam/surface.h"
#include "screen/texts.h"
#include "support/screen_text.h"
#include "support/test_device.h"

namespace kotir {
namespace {

using testing::CapturePicture;
using testing::KeysExhausted;
using testing::Picture;
using testing::ReadText;
using testing::RunOnDevice;
using testing::ShowsText;
using testing::TestDevice;

struct Results {
  int exit_code = -1;
  Picture picture;  // as the program ends, or at the key wait when no key comes
  Rgb colour0_shows;
  // Set only at the key wait and Text until then, so a test that finds Graphics here knows the
  // wait was reached.
  VideoMode mode_at_key_wait = VideoMode::Text;
};

// Runs ShowResults in a fresh run on `device`, over a trading screen's green background.
Results RunResults(TestDevice& device, int days, double balance, double profit) {
  Results results;
  results.exit_code = RunOnDevice(device, [&] {
    G.MaxX = 639;
    G.MaxY = 479;
    G.InitialSum = 5000;
    G.DaysPlayed = static_cast<int16_t>(days);
    G.Balance = balance;
    G.Profit = profit;
    int driver = Detect, mode = 0;
    InitGraph(driver, mode, "");
    // Colour 0 shows green from here on, so finding kVgaPalette[0] in it afterwards means that
    // ShowResults set it back itself.
    Gfx().SetBkColor(2);
    // The picture is taken inside the run, in whichever handler fires. ProgramEnd is thrown on so
    // that RunOnDevice still sees the end and its exit code; KeysExhausted stops here, so a test
    // can look at a screen still waiting for its key.
    try {
      ShowResults();
    } catch (const ProgramEnd&) {
      results.picture = CapturePicture();
      results.colour0_shows = Gfx().palette()[0];
      throw;
    } catch (const KeysExhausted&) {
      results.picture = CapturePicture();
      results.mode_at_key_wait = device.mode;
    }
  });
  return results;
}

// One drawing of a text: its top left corner and its colour. Lists run from the shadows to the top
// colour, since a later stroke covers the earlier ones.
struct Stroke {
  int x, y, color;
};

// Whether the region of `strokes` shows exactly `utf8` drawn in them, in order, over the
// panel's dark grey.
::testing::AssertionResult DrawnAs(const Picture& picture, std::string_view utf8,
                                   const std::vector<Stroke>& strokes, int magnification = 1) {
  // CP866 has one byte for each character, so text.size() counts 8-pixel cells; in UTF-8 a
  // Cyrillic letter would count twice.
  const std::string text = Cp866(utf8);
  Surface reference;
  reference.SetFillStyle(SolidFill, 8);
  // The 5 is the border colour the flood would stop at; nothing has been drawn in it yet, so the
  // grey spreads over the whole reference.
  reference.FloodFill(0, 0, 5);
  reference.SetTextStyle(DefaultFont, HorizDir, magnification);
  // The bounds start inverted so that the first stroke sets them; with no strokes the loops below
  // are skipped and the result is success.
  int x1 = kScreenWidth, y1 = kScreenHeight, x2 = 0, y2 = 0;
  for (const Stroke& s : strokes) {
    reference.SetColor(s.color);
    reference.OutTextXY(s.x, s.y, text);
    x1 = std::min(x1, s.x);
    y1 = std::min(y1, s.y);
    // The far edge is inclusive. A days row has 22 characters and strokes at x 229 to 231, so it
    // reaches 231 + 176 - 1 = 406, and columns 229 to 406 are compared.
    x2 = std::max(x2, s.x + static_cast<int>(text.size()) * 8 * magnification - 1);
    y2 = std::max(y2, s.y + 8 * magnification - 1);
  }
  for (int y = y1; y <= y2; ++y) {
    for (int x = x1; x <= x2; ++x) {
      if (picture.at(x, y) != reference.pixel(x, y)) {
        const Stroke& last = strokes.back();
        return ::testing::AssertionFailure()
               << "differs at (" << x << ", " << y << "); reads \""
               << ReadText(picture, last.x, last.y, static_cast<int>(text.size()), last.color,
                           magnification)
               << "\"";
      }
    }
  }
  return ::testing::AssertionSuccess();
}

struct RowsCase {
  const char* name;
  int days;
  int verdict_color;
  double balance;
  double profit;
  const char* days_row;
  const char* money_row;
  const char* profit_row;
};

TEST(ShowResults, RowsShowTheVerdictTheRoundingAndALossAsZero) {
  // Halves round away from zero: 4983.5 shows as 4984 and -1234.5 as -1235. The bankrupt wording
  // needs a debt strictly above the initial 5000, so -5000 is still a plain debt. Amounts end at
  // the 25th character with the dollar after them; the seven digits of 1234567 push it from the
  // 26th to the 27th.
  const RowsCase cases[] = {
      {"F10 on day 1", 1, 10, 5000, 0, "Количество дней      1", "Наличность           5000$",
       "Прибыль                 0$"},
      {"half a share at 33", 1, 10, 4983.5, -16.5, "Количество дней      1",
       "Наличность           4984$", "Прибыль                 0$"},
      {"all of day 499", 499, 10, 6250.4, 1250.4, "Количество дней    499",
       "Наличность           6250$", "Прибыль              1250$"},
      {"debt of 1234.5", 12, 12, -1234.5, -6234.5, "Количество дней     12",
       "ДОЛГ  !!!           -1235$", "Прибыль                 0$"},
      {"debt of 1234.4", 12, 12, -1234.4, -6234.4, "Количество дней     12",
       "ДОЛГ  !!!           -1234$", "Прибыль                 0$"},
      {"debt equal to the initial sum", 3, 12, -5000, -10000, "Количество дней      3",
       "ДОЛГ  !!!           -5000$", "Прибыль                 0$"},
      {"debt above the initial sum", 3, 12, -5000.5, -10000.5, "Количество дней      3",
       "БАНКРОТ !    Долг   -5001$", "Прибыль                 0$"},
      {"zero cash", 2, 10, 0, -5000, "Количество дней      2", "Наличность              0$",
       "Прибыль                 0$"},
      {"a million moves the dollar", 250, 10, 1234567, 1229567, "Количество дней    250",
       "Наличность         1234567$", "Прибыль            1229567$"},
  };
  for (const RowsCase& c : cases) {
    SCOPED_TRACE(c.name);
    TestDevice device;
    device.Type("x");
    const Results results = RunResults(device, c.days, c.balance, c.profit);
    EXPECT_EQ(results.exit_code, 0);
    const Picture& p = results.picture;
    EXPECT_TRUE(DrawnAs(p, c.days_row, {{230, 190, 0}, {229, 190, 0}, {231, 191, 15}}));
    EXPECT_TRUE(
        DrawnAs(p, "Начальная сумма      5000$", {{214, 220, 0}, {215, 220, 0}, {216, 221, 11}}));
    EXPECT_TRUE(
        DrawnAs(p, c.money_row, {{214, 250, 0}, {215, 250, 0}, {216, 251, c.verdict_color}}));
    EXPECT_TRUE(DrawnAs(p, c.profit_row, {{214, 300, 0}, {215, 300, 0}, {216, 301, 13}}));
    // RunResults put the case's own profit, such as -16.5, into G, so this holds only if
    // ShowResults stores the 0 as well as drawing it.
    EXPECT_GE(G.Profit, 0);
  }
}

TEST(ShowResults, DrawsTheHatchThePanelTheRoofTheTitleAndTheCredit) {
  TestDevice device;
  device.Type("x");
  const Results results = RunResults(device, 1, 5000, 0);
  EXPECT_EQ(results.exit_code, 0);
  const Picture& p = results.picture;

  EXPECT_EQ(results.colour0_shows, kVgaPalette[0]);
  // The hatch covers everything outside the panel in light grey on black.
  int grey = 0, black = 0;
  for (int y = 380; y < 480; ++y) {
    for (int x = 0; x < 100; ++x) {
      const uint8_t c = p.at(x, y);
      ASSERT_TRUE(c == 0 || c == 7) << x << "," << y;
      (c == 7 ? grey : black)++;
    }
  }
  EXPECT_GT(grey, 0);
  EXPECT_GT(black, 0);
  // The panel's outer ring and its dark grey interior.
  EXPECT_EQ(p.at(100, 240), 15);
  EXPECT_EQ(p.at(540, 240), 15);
  EXPECT_EQ(p.at(120, 360), 8);
  // The roof: two thick black lines over the hatch, from the top to the panel's edge.
  for (int i = 0; i <= 90; ++i) {
    const int y = 10 + i;
    // Each side runs 120 columns over 90 rows, and the 45 rounds to the nearest column: at i = 2,
    // 285 / 90 gives 3 for 2.67. At i = 90 the ends are at x 200 and 440.
    const int dx = (120 * i + 45) / 90;
    for (int d = -1; d <= 1; ++d) {
      EXPECT_EQ(p.at(320 - dx, y + d), 0) << "left " << i;
      EXPECT_EQ(p.at(320 + dx, y + d), 0) << "right " << i;
    }
  }
  EXPECT_TRUE(DrawnAs(p, "РЕЗУЛЬТАТЫ ИГРЫ", {{200, 130, 13}, {201, 131, 14}}, 2));
  for (int y : {170, 277, 327}) EXPECT_TRUE(ShowsText(p, 292, y, "*  *  *", 0)) << y;

  ASSERT_EQ(Text(TextId::kCreditLine).size(), 26u);
  EXPECT_TRUE(ShowsText(p, 115, 450, Text(TextId::kCreditLine), 14, 2))
      << ReadText(p, 115, 450, 26, 14, 2);
}

TEST(ShowResults, PlaysTheRisingToneThenWaitsForOneKeyAndClosesGraphics) {
  TestDevice device;
  device.Extended(scan::F10);
  EXPECT_EQ(RunResults(device, 1, 5000, 0).exit_code, 0);
  EXPECT_EQ(device.finish_code, 0);
  ASSERT_EQ(device.speaker.size(), 400u);
  for (int i = 1; i <= 200; ++i) {
    // Changes come in pairs: step 1 is 25 Hz from 0 to 1 ms, at indexes 0 and 1, and step 200 is
    // 5000 Hz from 199 to 200 ms, at 398 and 399. Each off shares its frame with the next on, so
    // the tone rises without gaps.
    const SpeakerChange& on = device.speaker[size_t{2} * (i - 1)];
    const SpeakerChange& off = device.speaker[size_t{2} * (i - 1) + 1];
    ASSERT_EQ(on.freq_hz, 25 * i);
    ASSERT_EQ(on.frame, uint64_t(i - 1) * kFramesPerMs);
    ASSERT_EQ(off.freq_hz, 0);
    ASSERT_EQ(off.frame, uint64_t(i) * kFramesPerMs);
  }
  // One byte is read: the scan code of the extended key is left waiting.
  EXPECT_EQ(device.key_reads, 1);
  EXPECT_EQ(device.mode_changes, (std::vector<VideoMode>{VideoMode::Graphics, VideoMode::Text}));

  // Without a key the screen stays up in graphics mode, fully drawn.
  TestDevice waiting;
  // No key is queued, so RunResults goes through its KeysExhausted handler and the picture is the
  // one taken at the wait.
  const Results shown = RunResults(waiting, 1, 5000, 0);
  EXPECT_EQ(shown.mode_at_key_wait, VideoMode::Graphics);
  EXPECT_TRUE(ShowsText(shown.picture, 115, 450, Text(TextId::kCreditLine), 14, 2));
}

}  // namespace
}  // namespace kotir
