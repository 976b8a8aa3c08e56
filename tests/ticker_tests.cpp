// The help ticker, the oversell warning and the two tones of the key dialogue.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "base/formats/cp866.h"
#include "game/state/game_state.h"
#include "machine/seam/platform.h"
#include "screen/layout.h"
#include "screen/sounds.h"
#include "screen/texts.h"
#include "screen/ticker.h"
#include "support/expected_picture.h"
#include "support/screen_text.h"
#include "support/test_device.h"

namespace kotir {
namespace {

using testing::CapturePicture;
using testing::ExpectedPicture;
using testing::Picture;
using testing::Rect;
using testing::RunOnDevice;
using testing::TestDevice;

constexpr Rect kBox{102, 62, 538, 88};  // the blue interior of the ticker box

// The ticker box as the screen frame leaves it, and the ticker's start values.
void FreshTicker(std::string_view text) {
  G.MaxX = 639;
  G.MaxY = 479;
  G.TickerText = text;
  G.TickerFrom = 1;
  G.TickerTo = 10;
  Gfx().Reset();
  // Inside this viewport (0, 0) is the box's top left corner. No border of colour 5 is drawn here,
  // so clipping is what keeps the fill within the box.
  Gfx().SetViewPort(kBox.x1, kBox.y1, kBox.x2, kBox.y2, ClipOn);
  Gfx().SetFillStyle(SolidFill, 1);
  Gfx().FloodFill(0, 0, 5);
  Gfx().SetViewPort(0, 0, 639, 479, ClipOn);
}

// The bar with `window` drawn in light red from its left, as 16 x 16 cells.
ExpectedPicture BarShowing(const std::string& window) {
  ExpectedPicture expected(0);
  expected.Fill(kBox, 1);
  // Magnification 2 doubles the 8 x 8 font. A full window of 27 cells takes 432 pixels, from x =
  // 104 to 535, which still fits the box.
  expected.Text(104, 66, window, 2, 12);
  return expected;
}

// The text must have at most 27 characters, or the unsigned subtraction wraps. Ten characters get
// 17 spaces before them.
std::string RightAligned(const std::string& text) {
  return std::string(27 - text.size(), ' ') + text;
}

// Brings the counter to the poll before a step, then polls once.
void Step() {
  G.TickerCounter = 19999;
  ShowTicker();
}

// FreshTicker does not set the counter, so the poll counts below rely on a run starting with it at
// 0.
TEST(ShowTicker, TheFirstStepComesOnThe20000thPoll) {
  RunOnDevice(+[] {
    FreshTicker(TextIn(Language::kRussian, TextId::kHelpText));
    const Picture before = CapturePicture();
    for (int poll = 1; poll < 20000; ++poll) ShowTicker();
    EXPECT_EQ(G.TickerCounter, 19999);
    EXPECT_TRUE(ExpectedPicture(before).Matches(CapturePicture(), {0, 0, 639, 479}));

    ShowTicker();
    const std::string help = TextIn(Language::kRussian, TextId::kHelpText);
    EXPECT_TRUE(BarShowing(RightAligned(help.substr(0, 10))).Matches(CapturePicture(), kBox));
    // The counter restarts at 1, not 0, so each later step needs only 19,999 polls: the 19,998
    // idle ones in the loop below and the one that draws.
    EXPECT_EQ(G.TickerCounter, 1);
    EXPECT_EQ(G.TickerFrom, 1);
    // A step draws the current window and then advances it, so the globals already describe the
    // next one: 1 to 10 is on the screen, 1 to 11 is waiting.
    EXPECT_EQ(G.TickerTo, 11);
    EXPECT_EQ(Gfx().text_magnification(), 1);

    const Picture after_first = CapturePicture();
    for (int poll = 1; poll < 19999; ++poll) ShowTicker();
    EXPECT_TRUE(ExpectedPicture(after_first).Matches(CapturePicture(), {0, 0, 639, 479}));
    ShowTicker();
    EXPECT_TRUE(BarShowing(RightAligned(help.substr(0, 11))).Matches(CapturePicture(), kBox));
  });
}

// Grows to 27 characters, moves left one character a step, shrinks from the left at the end
// of the text, then starts again with the first character alone at the right.
TEST(ShowTicker, TheWindowWalksThroughTheHelpText) {
  RunOnDevice(+[] {
    FreshTicker(TextIn(Language::kRussian, TextId::kHelpText));
    const int length = 149;
    std::vector<std::pair<int, int>> expected;
    // Positions are 1-based and inclusive. The four loops give 18 growing windows, 122 full ones
    // from {2, 28} to {123, 149}, 26 shrinking ones from {124, 149} to {149, 149}, and 28 of the
    // next pass, whose last, {2, 28}, shows it sliding again.
    for (int to = 10; to <= 27; ++to) expected.push_back({1, to});
    for (int to = 28; to <= length; ++to) expected.push_back({to - 26, to});
    for (int from = length - 25; from <= length; ++from) expected.push_back({from, length});
    for (int to = 1; to <= 28; ++to) expected.push_back({to <= 27 ? 1 : 2, to});

    const std::string help = TextIn(Language::kRussian, TextId::kHelpText);
    for (size_t step = 0; step < expected.size(); ++step) {
      const auto [from, to] = expected[step];
      ASSERT_EQ(G.TickerFrom, from) << "step " << step;
      ASSERT_EQ(G.TickerTo, to) << "step " << step;
      Step();
      std::string window = help.substr(from - 1, to - from + 1);
      // Only a growing window is pushed to the right. At the end of the text `to` stays 149, so
      // the shrinking windows start at the left edge, with blank cells after them.
      if (to < 27) window = RightAligned(window);
      EXPECT_TRUE(BarShowing(window).Matches(CapturePicture(), kBox)) << "step " << step;
    }
  });
}

TEST(ShowTicker, AShortTextNeverScrolls) {
  RunOnDevice(+[] {
    // The start value of 10 lies past these 5 characters, so the first step must bring the
    // window's end back to 5.
    FreshTicker("F1 F2");
    for (int step = 0; step < 40; ++step) {
      Step();
      EXPECT_EQ(G.TickerFrom, 1);
      EXPECT_EQ(G.TickerTo, 5);
      EXPECT_TRUE(BarShowing(RightAligned("F1 F2")).Matches(CapturePicture(), kBox));
    }
  });
}

// A SpeakerChange list with times in milliseconds from `start`.
std::vector<std::pair<uint64_t, int>> Tones(const std::vector<SpeakerChange>& speaker,
                                            uint64_t start) {
  std::vector<std::pair<uint64_t, int>> tones;
  tones.reserve(speaker.size());
  for (const SpeakerChange& change : speaker) {
    // Division drops any part of a millisecond. A change made before `start` would wrap around, so
    // the list must hold none.
    tones.push_back({(change.frame - start) / kFramesPerMs, change.freq_hz});
  }
  return tones;
}

TEST(OversellWarning, YellowTextOnTheBarThenTwoLowTonesAndAPause) {
  TestDevice device;
  RunOnDevice(device, [&device] {
    FreshTicker(TextIn(Language::kRussian, TextId::kHelpText));
    // This puts help text on the bar first, so the comparison below also proves that the warning
    // erases it.
    Step();
    G.TickerCounter = 1234;
    G.OversoldCompany = 3;
    const uint64_t start = device.clock_frames;
    OversellWarning();

    // The H and the N are Latin letters.
    const std::string text = Cp866("     Hельзя продать больше, чем есть ! Акция N ") + "3.";
    ASSERT_EQ(text.size(), 49u);
    EXPECT_EQ(text[5], 'H');
    ExpectedPicture expected(0);
    expected.Fill(kBox, 1);
    expected.Text(104, 70, text, 1, 14);
    EXPECT_TRUE(expected.Matches(CapturePicture(), kBox));
    EXPECT_EQ(G.TickerCounter, 1234);
    EXPECT_EQ(Gfx().text_magnification(), 1);

    // Four frequencies are set at the same instant, so only the last, 100 Hz, lasts 200 ms. The
    // second tone begins in the millisecond the first is silenced.
    const std::vector<std::pair<uint64_t, int>> tones = {
        {0, 400},   {0, 300},   {0, 200},   {0, 100},   {200, 0},
        {200, 400}, {200, 300}, {200, 200}, {200, 100}, {400, 0},
    };
    EXPECT_EQ(Tones(device.speaker, start), tones);
    // The speaker list ends at 400 ms; the remaining 250 ms are the silent pause, which only the
    // clock shows.
    EXPECT_EQ(device.clock_frames - start, 650u * kFramesPerMs);
  });
}

// In English the warning names the company and holds the bar for 14 of the ticker's steps,
// while the ticker's window moves on underneath as in Russian; then the help line is back.
TEST(OversellWarning, InEnglishNamesTheCompanyAndStaysWhileTheTickerMovesOn) {
  const struct {
    int company;
    const char* line;
  } cases[] = {
      {1, "You can't sell more than you hold (Bank of America)."},
      {2, "You can't sell more than you hold (Coca Cola)."},
      {4, "You can't sell more than you hold (General Motors)."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    UseLanguage(Language::kEnglish);
    TestDevice device;
    RunOnDevice(device, [&c] {
      const std::string& help = TextIn(Language::kEnglish, TextId::kHelpText);
      FreshTicker(help);
      ForgetWarning();
      G.OversoldCompany = static_cast<int16_t>(c.company);
      OversellWarning();
      const std::string line = c.line;
      ExpectedPicture warning(0);
      warning.Fill(kBox, 1);
      warning.Text(104 + 8 * static_cast<int>((54 - line.size()) / 2), 70, line, 1, 14);
      EXPECT_TRUE(warning.Matches(CapturePicture(), kBox));

      for (int step = 1; step <= 14; ++step) {
        Step();
        EXPECT_TRUE(warning.Matches(CapturePicture(), kBox)) << "step " << step;
        EXPECT_EQ(G.TickerTo, 10 + step);
        EXPECT_EQ(Gfx().text_magnification(), 1);
      }
      Step();
      EXPECT_TRUE(BarShowing(RightAligned(help.substr(0, 24))).Matches(CapturePicture(), kBox));
    });
    UseLanguage(kDefaultLanguage);
  }
}

// The last entry of `changes` must be the silence that ends the tone, because its time also serves
// as the expected total length.
struct ToneCase {
  const char* name;
  void (*tone)();
  std::vector<std::pair<uint64_t, int>> changes;
};

TEST(Sounds, FixedCallSequences) {
  static const ToneCase kCases[] = {
      {"click", ClickSound, {{0, 500}, {0, 400}, {0, 1300}, {0, 1200}, {9, 0}}},
      {"error", ErrorSound, {{0, 400}, {0, 300}, {0, 200}, {0, 100}, {200, 0}}},
  };
  for (const ToneCase& c : kCases) {
    TestDevice device;
    RunOnDevice(device, [&] {
      const uint64_t start = device.clock_frames;
      c.tone();
      EXPECT_EQ(Tones(device.speaker, start), c.changes) << c.name;
      // No pause may follow the tone: the clock stops at the final silence, 9 ms for the click and
      // 200 ms for the error.
      EXPECT_EQ(device.clock_frames - start, c.changes.back().first * kFramesPerMs);
    });
  }
}

}  // namespace
}  // namespace kotir
