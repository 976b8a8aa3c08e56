// The two text sets: the original's Russian is kept exactly, and every English text stands in
// the room its Russian one fills on the screens the game draws (the trading screen, the
// oversell warning, the results with each verdict), measured with the game's own drawing.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "base/formats/cp866.h"
#include "game/main_routine.h"
#include "game/prices.h"
#include "game/results.h"
#include "game/state/game_state.h"
#include "machine/kits/graphics.h"
#include "machine/seam/platform.h"
#include "screen/layout.h"
#include "screen/texts.h"
#include "screen/ticker.h"
#include "support/screen_text.h"
#include "support/test_device.h"

namespace kotir {
namespace {

using testing::CapturePicture;
using testing::KeysExhausted;
using testing::Picture;
using testing::RunOnDevice;
using testing::TestDevice;

struct Screen {
  const char* name;
  std::function<void()> draw;  // inside a fresh run; leaves the picture to be captured
};

void TradingScreen() {
  testing::FreshScreenState();
  G.InitialSum = 5000;
  InitLayout();
  DrawTradingScreen(UpdatePrices);
}

// The results over the trading screen; their key wait finds no key, which ends the drawing.
std::function<void()> ResultsWith(double balance, double profit = 321) {
  return [balance, profit] {
    TradingScreen();
    G.DaysPlayed = 12;
    G.Balance = balance;
    G.Profit = profit;
    try {
      ShowResults();
    } catch (const KeysExhausted&) {
    }
  };
}

const std::vector<Screen>& Screens() {
  static const std::vector<Screen> screens = {
      {"the trading screen", TradingScreen},
      {"the oversell warning",
       [] {
         TradingScreen();
         G.OversoldCompany = 3;
         OversellWarning();
       }},
      {"the results with cash", ResultsWith(4321)},
      {"the results with a debt", ResultsWith(-1234)},
      {"the results of a bankruptcy", ResultsWith(-6789)},
      {"the results of a loss", ResultsWith(4335, -665)},
  };
  return screens;
}

Picture Draw(const Screen& screen, const TextSet& texts) {
  UseTextSet(texts);
  Picture picture;
  TestDevice device;
  RunOnDevice(device, [&] {
    screen.draw();
    picture = CapturePicture();
  });
  UseLanguage(kDefaultLanguage);
  return picture;
}

// The Russian set with text `id` replaced.
TextSet RussianWith(TextId id, const std::string& cp866) {
  TextSet texts = TextsOf(Language::kRussian);
  texts[static_cast<size_t>(id)] = cp866;
  return texts;
}

struct Stray {
  TextId id;
  const char* screen;
  int x, y;
};

// For each text drawn on a screen: its room is every pixel that a run of full blocks as long
// as its Russian text changes, against the same screen with that text blank; the text of
// `candidate` must change no pixel outside that room. A label whose number follows it changes
// the number's pixels too unless it keeps the Russian length, so a number keeps its cell.
// Returns the first pixel out of place of each text that has one, and the texts drawn at all.
std::vector<Stray> TextsOutOfTheirRoom(const TextSet& candidate, std::vector<TextId>& drawn) {
  std::vector<Stray> strays;
  drawn.clear();
  for (size_t i = 0; i < kTextCount; ++i) {
    const auto id = static_cast<TextId>(i);
    const std::string& russian = TextIn(Language::kRussian, id);
    bool seen = false, placed = true;
    for (const Screen& screen : Screens()) {
      const Picture blank = Draw(screen, RussianWith(id, std::string(russian.size(), ' ')));
      const Picture room = Draw(screen, RussianWith(id, std::string(russian.size(), '\xDB')));
      if (room.pixels == blank.pixels) continue;
      seen = true;
      if (candidate[i] == russian || !placed) continue;
      const Picture drawn_text = Draw(screen, RussianWith(id, candidate[i]));
      for (size_t p = 0; p < blank.pixels.size() && placed; ++p) {
        if (drawn_text.pixels[p] != blank.pixels[p] && room.pixels[p] == blank.pixels[p]) {
          strays.push_back({id, screen.name, static_cast<int>(p % 640), static_cast<int>(p / 640)});
          placed = false;
        }
      }
    }
    if (seen) drawn.push_back(id);
  }
  return strays;
}

std::string Describe(const std::vector<Stray>& strays, const TextSet& texts) {
  std::string out;
  for (const Stray& s : strays) {
    // Appended piece by piece: a literal plus a string trips GCC's -Wrestrict at -O3.
    out += '"';
    out += Utf8FromCp866(texts[static_cast<size_t>(s.id)]);
    out += "\" on ";
    out += s.screen;
    out += ": a pixel at (";
    out += std::to_string(s.x);
    out += ", ";
    out += std::to_string(s.y);
    out += ") outside its room\n";
  }
  return out;
}

TEST(EnglishTexts, EachStandsInTheRoomOfItsRussianTextOnEveryScreen) {
  const TextSet& english = TextsOf(Language::kEnglish);
  std::vector<TextId> drawn;
  const std::vector<Stray> strays = TextsOutOfTheirRoom(english, drawn);
  EXPECT_TRUE(strays.empty()) << Describe(strays, english);

  // Every text of the screens was measured: all but the title picture's (drawn into its file
  // by the build), the console lines and the help line (which the ticker draws, below).
  std::vector<TextId> expected;
  for (size_t i = 0; i < kTextCount; ++i) {
    const auto id = static_cast<TextId>(i);
    if (id >= TextId::kDayCaption1 && id != TextId::kHelpText) expected.push_back(id);
  }
  EXPECT_EQ(drawn, expected);
}

TEST(EnglishTexts, AWordingTooLongOrTooShortForItsRoomIsFound) {
  struct Case {
    TextId id;
    const char* utf8;
  };
  // Past the cells of " ПОКУПАЕМ:"; a results label one character longer, which pushes its
  // number out of its cell; a warning shorter than the original, which pulls the company's
  // number into the text's cells.
  const Case kCases[] = {
      {TextId::kBuyLabel, "  BUY SHARES:"},
      {TextId::kCashLabel, "Cash in hand        "},
      {TextId::kOversellWarning, "     Cannot sell more than you hold! Company "},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.utf8);
    TextSet texts = TextsOf(Language::kEnglish);
    texts[static_cast<size_t>(c.id)] = Cp866(c.utf8);
    std::vector<TextId> drawn;
    const std::vector<Stray> strays = TextsOutOfTheirRoom(texts, drawn);
    ASSERT_EQ(strays.size(), 1u) << Describe(strays, texts);
    EXPECT_EQ(strays[0].id, c.id);
  }
}

TEST(EnglishTexts, TheHelpLineKeepsTheLengthTheTickerWindowMovesBy) {
  EXPECT_EQ(TextIn(Language::kEnglish, TextId::kHelpText).size(),
            TextIn(Language::kRussian, TextId::kHelpText).size());
}

TEST(EnglishTexts, EveryCharacterIsInTheCodePage) {
  // Cp866 writes '?' for a character the code page lacks; no text of either set has one.
  for (const Language language : {Language::kRussian, Language::kEnglish}) {
    for (size_t i = 0; i < kTextCount; ++i) {
      EXPECT_EQ(TextsOf(language)[i].find('?'), std::string::npos)
          << LanguageCode(language) << " " << Utf8FromCp866(TextsOf(language)[i]);
    }
  }
}

TEST(RunTexts, AreTheOriginalsUntilARunChoosesAndFollowTheChoice) {
  EXPECT_EQ(CurrentLanguage(), Language::kRussian);
  EXPECT_EQ(Text(TextId::kResultsTitle), Cp866("РЕЗУЛЬТАТЫ ИГРЫ"));
  UseLanguage(Language::kEnglish);
  EXPECT_EQ(CurrentLanguage(), Language::kEnglish);
  EXPECT_EQ(Text(TextId::kResultsTitle), TextIn(Language::kEnglish, TextId::kResultsTitle));
  UseLanguage(Language::kRussian);
  EXPECT_EQ(Text(TextId::kResultsTitle), Cp866("РЕЗУЛЬТАТЫ ИГРЫ"));
}

TEST(Language, CodesReadAndWriteBothWays) {
  for (const Language language : {Language::kRussian, Language::kEnglish}) {
    Language read = language == Language::kRussian ? Language::kEnglish : Language::kRussian;
    EXPECT_TRUE(ParseLanguage(LanguageCode(language), read));
    EXPECT_EQ(read, language);
  }
  Language untouched = Language::kEnglish;
  for (const char* bad : {"", "RU", "en ", "de", "english"}) {
    EXPECT_FALSE(ParseLanguage(bad, untouched)) << bad;
    EXPECT_EQ(untouched, Language::kEnglish);
  }
}

}  // namespace
}  // namespace kotir
