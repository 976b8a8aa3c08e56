// The day's dialogue on the in-memory device: the key table with its sounds, the commits and
// their repairs, the moves of the field, closing the day, ending the game and the edit field.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game/accounting.h"
#include "game/game_state.h"
#include "game/main_routine.h"
#include "game/trade_day.h"
#include "platform/cp866.h"
#include "platform/platform.h"
#include "screen/formats.h"
#include "screen/layout.h"
#include "support/screen_text.h"
#include "support/test_device.h"

namespace kotir {
namespace {

using testing::CapturePicture;
using testing::KeysExhausted;
using testing::Picture;
using testing::ReadText;
using testing::ShowsText;
using testing::TestDevice;

KeyEvent Ext(uint8_t scan_code) { return {0, scan_code}; }
std::vector<KeyEvent> Chars(std::string_view chars) {
  std::vector<KeyEvent> keys;
  for (char c : chars) keys.push_back({static_cast<uint8_t>(c), 0});
  return keys;
}
std::vector<KeyEvent> operator+(std::vector<KeyEvent> a, const std::vector<KeyEvent>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
std::vector<KeyEvent> operator+(std::vector<KeyEvent> a, KeyEvent b) {
  a.push_back(b);
  return a;
}
const KeyEvent kEnter{13, 0}, kTab{9, 0}, kEsc{27, 0}, kBackspace{8, 0};
const KeyEvent kF2 = Ext(scan::F2), kF10 = Ext(scan::F10), kUp = Ext(scan::Up),
               kDown = Ext(scan::Down), kLeft = Ext(scan::Left);

// The tones the speaker played, one letter each: C the click (9 ms at 1200 Hz), E the
// refusal (200 ms at 100 Hz), ? anything else.
std::string Tones(const TestDevice& device) {
  std::string tones;
  uint64_t start = 0;
  uint16_t freq_hz = 0;
  for (const SpeakerChange& change : device.speaker) {
    if (change.freq_hz != 0) {
      if (freq_hz == 0) start = change.frame;
      freq_hz = change.freq_hz;
      continue;
    }
    if (freq_hz == 0) continue;
    const uint64_t ms = (change.frame - start) / kFramesPerMs;
    tones += freq_hz == 1200 && ms == 9 ? 'C' : freq_hz == 100 && ms == 200 ? 'E' : '?';
    freq_hz = 0;
  }
  return tones;
}

// A trading day set up the way NewDay leaves it, with fixed prices.
void SetUpDay() {
  G = GameState{};
  G.MaxX = 639;
  G.MaxY = 479;
  InitLayout();
  G.InitialSum = 5000;
  G.DailyFlow[0] = G.InitialSum;
  G.Day = 1;
  G.BidPrice = {40, 80, 100, 30};
  G.AskPrice = {44, 88, 110, 33};
  G.ChartOriginX = 40;
  G.ChartOriginY = 455;
  G.TickerText = kHelpText;
  G.EditCol = 1;
  G.CursorPos = 1;
  G.EditText = "00000.0";
  G.FieldModified = 0;
}

std::function<void()> g_prepare;
bool g_exhausted = false;
Picture g_picture;

// Runs TradeDay inside the program after `prepare` (inside it too, so that it may draw);
// the keys running out ends the run where the dialogue stood.
bool RunDay(TestDevice& device, const std::vector<KeyEvent>& keys,
            std::function<void()> prepare = {}) {
  for (const KeyEvent& key : keys) device.keys.push_back(key);
  g_prepare = std::move(prepare);
  g_exhausted = false;
  RunProgram(
      device, +[] {
        Recalculate();
        if (g_prepare) g_prepare();
        try {
          TradeDay();
        } catch (const KeysExhausted&) {
          g_exhausted = true;
        }
        g_picture = CapturePicture();
      });
  return g_exhausted;
}

class TradeDayTest : public ::testing::Test {
 protected:
  void SetUp() override { SetUpDay(); }
  TestDevice device;
};

struct EditCase {
  const char* name;
  int cursor_before;
  const char* text_before;
  std::vector<KeyEvent> keys;
  const char* text_after;
  int cursor_after;
  int modified_after;
  const char* tones;
};

TEST_F(TradeDayTest, EditingKeysFollowTheKeyTable) {
  const EditCase cases[] = {
      {"digit", 1, "00000.0", Chars("5"), "50000.0", 2, 1, "C"},
      {"point types itself", 3, "00000.0", Chars("."), "00.00.0", 4, 1, "C"},
      {"blank at 7 wraps to 1", 7, "00000.0", Chars(" "), "00000. ", 1, 1, "C"},
      {"typing past the end appends", 4, "", Chars("7"), "7", 5, 1, "C"},
      {"extended scan code 53 types 5", 1, "00000.0", {Ext(53)}, "50000.0", 2, 1, "C"},
      {"backspace", 3, "00012.5", {kBackspace}, "0012.5", 2, 0, "C"},
      {"backspace at 1 only clicks", 1, "00012.5", {kBackspace}, "00012.5", 1, 0, "C"},
      {"backspace past the end", 5, "12", {kBackspace}, "12", 4, 0, "C"},
      {"esc", 4, "00012.5", {kEsc}, "", 1, 0, "C"},
      {"home", 5, "00012.5", {Ext(scan::Home)}, "00012.5", 1, 0, "C"},
      {"G is home", 5, "00012.5", Chars("G"), "00012.5", 1, 0, "C"},
      {"end", 2, "00012.5", {Ext(scan::End)}, "00012.5", 7, 0, "C"},
      {"O is end", 2, "00012.5", Chars("O"), "00012.5", 7, 0, "C"},
      {"left", 4, "00012.5", {kLeft}, "00012.5", 3, 0, "C"},
      {"left from 1 to 7", 1, "00012.5", {kLeft}, "00012.5", 7, 0, "C"},
      {"K is left", 4, "00012.5", Chars("K"), "00012.5", 3, 0, "C"},
      {"right", 3, "00012.5", {Ext(scan::Right)}, "00012.5", 4, 0, "C"},
      {"right from 7 to 1", 7, "00012.5", {Ext(scan::Right)}, "00012.5", 1, 0, "C"},
      {"M is right", 3, "00012.5", Chars("M"), "00012.5", 4, 0, "C"},
      {"del", 6, "00012.5", {Ext(scan::Del)}, "000125", 6, 0, "C"},
      {"S is del", 6, "00012.5", Chars("S"), "000125", 6, 0, "C"},
      {"del past the end", 5, "12", {Ext(scan::Del)}, "12", 5, 0, "C"},
      {"lower case refused", 3, "00012.5", Chars("a"), "00012.5", 3, 0, "E"},
      {"F1 refused", 3, "00012.5", {Ext(scan::F1)}, "00012.5", 3, 0, "E"},
      {"Ins refused", 3, "00012.5", {Ext(scan::Ins)}, "00012.5", 3, 0, "E"},
      {"esc, left, 5", 4, "00012.5", std::vector<KeyEvent>{kEsc, kLeft} + Chars("5"), "5", 1, 1,
       "CCC"},
      {"seven blanks", 1, "00012.5", Chars("       "), "       ", 1, 1, "CCCCCCC"},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetUpDay();
    TestDevice fresh;
    ASSERT_TRUE(RunDay(fresh, c.keys, [&c] {
      G.CursorPos = static_cast<int16_t>(c.cursor_before);
      G.EditText = c.text_before;
    }));
    EXPECT_EQ(G.EditText.str(), c.text_after);
    EXPECT_EQ(G.CursorPos, c.cursor_after);
    EXPECT_EQ(G.FieldModified, c.modified_after);
    EXPECT_EQ(Tones(fresh), c.tones);
    // Editing alone commits nothing.
    EXPECT_EQ(G.OrderQty[BuyRow][1], 0);
    EXPECT_EQ(G.Day, 1);
  }
}

struct RepairCase {
  const char* text;
  const char* repaired;
  double quantity;
};

TEST(CommitField, RepairsTheTextByDeletingWhatDoesNotRead) {
  const RepairCase cases[] = {
      {"1.2.3", "1.23", 1.23},
      {"12 34", "1234", 1234},
      {"12.5 ", "12.5", 12.5},
      {".", ".", 0},
      {"       ", "0", 0},
      {"", "0", 0},
      {"0002.37", "0002.37", 2.37},
      {"5.", "5.", 5},
      {".5", ".5", 0.5},
      {"  12", "  12", 12},
      {"1..2..", "1.2", 1.2},
      {"...", ".", 0},
      {"1 . ", "1.", 1},
      {" . 1", " .1", 0.1},
      {"  .  ", "  .", 0},
      {"1      ", "1", 1},
      {" 1 2 3 4 5", " 12345", 12345},
      {"000-5.0", "0005.0", 5},
      {"  -", "0", 0},
      {"12345678901", "12345678901", 12345678901.0},
  };
  for (const RepairCase& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    SetUpDay();
    EditRow = BuyRow;
    G.EditCol = 4;
    G.EditText = c.text;
    CommitField();
    EXPECT_EQ(G.EditText.str(), c.repaired);
    EXPECT_DOUBLE_EQ(G.OrderQty[BuyRow][4], c.quantity);
    EXPECT_DOUBLE_EQ(G.OrderSum[BuyRow][4], c.quantity * 33);
  }
}

TEST(CommitField, ReplacesTheCellOfTheSellRowAtTheBid) {
  SetUpDay();
  EditRow = SellRow;
  G.EditCol = 2;
  G.OrderQty[SellRow][2] = 7;
  G.EditText = "00002.5";
  CommitField();
  EXPECT_DOUBLE_EQ(G.OrderQty[SellRow][2], 2.5);
  EXPECT_DOUBLE_EQ(G.OrderSum[SellRow][2], 2.5 * 80);
  EXPECT_EQ(G.OrderQty[BuyRow][2], 0);
}

TEST_F(TradeDayTest, EnterCommitsRecalculatesAndReloadsTheSameCell) {
  ASSERT_TRUE(RunDay(device, std::vector<KeyEvent>{kEsc} + Chars("12.5") + kEnter));
  EXPECT_DOUBLE_EQ(G.OrderQty[BuyRow][1], 12.5);
  EXPECT_DOUBLE_EQ(G.OrderSum[BuyRow][1], 550);
  EXPECT_DOUBLE_EQ(G.Holding[1], 12.5);
  EXPECT_DOUBLE_EQ(G.Balance, 4450);
  EXPECT_DOUBLE_EQ(G.Profit, -550);
  EXPECT_EQ(G.EditText.str(), "00012.5");
  EXPECT_EQ(G.FieldModified, 0);
  EXPECT_EQ(EditRow, BuyRow);
  EXPECT_EQ(G.EditCol, 1);
  EXPECT_EQ(G.CursorPos, 5);
  EXPECT_EQ(Tones(device), "CCCCCC");
  // The ovals follow the commit: the profit and the remainder.
  EXPECT_TRUE(ShowsText(g_picture, 6, 222, "000.00-.550", 13))
      << ReadText(g_picture, 6, 222, 11, 13);
  EXPECT_TRUE(ShowsText(g_picture, 546, 142, "000.004.450", 9))
      << ReadText(g_picture, 546, 142, 11, 9);
}

TEST_F(TradeDayTest, EscThenEnterStoresZero) {
  ASSERT_TRUE(RunDay(device, Chars("5") + kEnter + kEsc + kEnter));
  EXPECT_EQ(G.OrderQty[BuyRow][1], 0);
  EXPECT_EQ(G.EditText.str(), "00000.0");
}

TEST_F(TradeDayTest, EscAndF2AfterACommittedFiveCloseTheDayWithFive) {
  EXPECT_FALSE(RunDay(device, std::vector<KeyEvent>{kEsc} + Chars("5") + kEnter + kEsc + kF2));
  EXPECT_DOUBLE_EQ(G.OrderQty[BuyRow][1], 5);
  EXPECT_EQ(G.LastKey, 60);
  EXPECT_EQ(G.Day, 1);
  EXPECT_EQ(Tones(device), "CCCCCCCC");
}

TEST_F(TradeDayTest, F2AndF10CommitAPendingEdit) {
  EXPECT_FALSE(RunDay(device, std::vector<KeyEvent>{kEsc} + Chars("7") + kF2));
  EXPECT_DOUBLE_EQ(G.OrderQty[BuyRow][1], 7);
  EXPECT_DOUBLE_EQ(G.Balance, 5000 - 7 * 44);
  EXPECT_EQ(Tones(device), "CCCCCC");

  SetUpDay();
  TestDevice second;
  EXPECT_FALSE(RunDay(second, std::vector<KeyEvent>{kEsc} + Chars("3") + kF10));
  EXPECT_DOUBLE_EQ(G.OrderQty[BuyRow][1], 3);
  EXPECT_EQ(G.Day, 500);
  EXPECT_EQ(G.DaysPlayed, 1);
  EXPECT_EQ(Tones(second), "CC");
}

TEST_F(TradeDayTest, TabCommitsAndMovesRightKeepingTheModifiedFlag) {
  ASSERT_TRUE(RunDay(device, std::vector<KeyEvent>{kEsc} + Chars("3") + kTab));
  EXPECT_DOUBLE_EQ(G.OrderQty[BuyRow][1], 3);
  EXPECT_EQ(G.EditCol, 2);
  EXPECT_EQ(EditRow, BuyRow);
  EXPECT_EQ(G.EditText.str(), "00000.0");
  EXPECT_EQ(G.FieldModified, 1);
  EXPECT_EQ(G.CursorPos, 2);
}

TEST_F(TradeDayTest, TabFromTheSellRowOfCompanyFourGoesToTheBuyRowOfCompanyOne) {
  ASSERT_TRUE(RunDay(device, {kDown, kTab}, [] {
    G.HeldAtDayStart[4] = 10;
    G.EditCol = 4;
    Recalculate();
  }));
  EXPECT_EQ(EditRow, BuyRow);
  EXPECT_EQ(G.EditCol, 1);
  EXPECT_EQ(Tones(device), "CC");
}

TEST_F(TradeDayTest, TheTypedQuantityComesBackRoundedAndCommitsAsShown) {
  ASSERT_TRUE(RunDay(device, Chars("0002.37") + kTab + kTab + kTab + kTab));
  EXPECT_DOUBLE_EQ(G.OrderQty[BuyRow][1], 2.37);
  EXPECT_EQ(G.EditCol, 1);
  EXPECT_EQ(G.EditText.str(), "00002.4");

  SetUpDay();
  TestDevice second;
  ASSERT_TRUE(RunDay(second, Chars("0002.37") + kTab + kTab + kTab + kTab + kEnter));
  EXPECT_DOUBLE_EQ(G.OrderQty[BuyRow][1], 2.4);
}

TEST_F(TradeDayTest, UpIsRefusedOnACompanyNotHeldEvenWithAnUncommittedPurchase) {
  ASSERT_TRUE(RunDay(device, std::vector<KeyEvent>{kUp, kEsc} + Chars("5") + kUp + kDown));
  EXPECT_EQ(EditRow, BuyRow);
  EXPECT_EQ(G.EditText.str(), "5");
  EXPECT_EQ(G.OrderQty[BuyRow][1], 0);
  EXPECT_EQ(Tones(device), "CECCCECE");
}

TEST_F(TradeDayTest, UpAndDownToggleTheRowOnceACompanyIsHeld) {
  ASSERT_TRUE(RunDay(device, std::vector<KeyEvent>{kEsc} + Chars("5") + kEnter + kUp));
  EXPECT_EQ(EditRow, SellRow);
  EXPECT_EQ(G.EditText.str(), "00000.0");
  EXPECT_EQ(Tones(device), "CCCC");

  // Selling everything leaves a holding of 0, and from the sell row Up still moves.
  SetUpDay();
  TestDevice second;
  ASSERT_TRUE(RunDay(
      second, std::vector<KeyEvent>{kEsc} + Chars("5") + kEnter + kUp + kEsc + Chars("5") + kUp));
  EXPECT_EQ(EditRow, BuyRow);
  EXPECT_DOUBLE_EQ(G.OrderQty[SellRow][1], 5);
  EXPECT_EQ(G.Holding[1], 0);
  EXPECT_EQ(G.OversoldCompany, 0);
  EXPECT_EQ(G.EditText.str(), "00005.0");
  EXPECT_EQ(Tones(second), "CCCCCCC");
}

TEST_F(TradeDayTest, AnOversoldCompanyShutsItsSellRowUntilALargerPurchase) {
  const auto prepare = [] {
    G.HeldAtDayStart[2] = 2;
    G.EditCol = 2;
    Recalculate();
  };
  // Enter keeps the oversold quantity and warns; back on the buy row the sell row is shut.
  ASSERT_TRUE(RunDay(device, std::vector<KeyEvent>{kDown, kEsc} + Chars("5") + kEnter + kUp + kDown,
                     prepare));
  EXPECT_DOUBLE_EQ(G.OrderQty[SellRow][2], 5);
  EXPECT_EQ(G.OversoldCompany, 2);
  EXPECT_EQ(EditRow, BuyRow);
  EXPECT_EQ(Tones(device), "CCCCEECCE");
  EXPECT_TRUE(
      ShowsText(g_picture, 104, 70, Cp866("     Hельзя продать больше, чем есть ! Акция N 2."), 14))
      << ReadText(g_picture, 104, 70, 49, 14);

  SetUpDay();
  TestDevice second;
  ASSERT_TRUE(RunDay(second,
                     std::vector<KeyEvent>{kDown, kEsc} + Chars("5") + kEnter + kUp + kEsc +
                         Chars("4") + kEnter + kDown,
                     prepare));
  EXPECT_EQ(EditRow, SellRow);
  EXPECT_DOUBLE_EQ(G.Holding[2], 1);
  EXPECT_EQ(G.EditText.str(), "00005.0");
}

TEST_F(TradeDayTest, OversellingRefusesF2AndF10WithTheWarning) {
  const auto prepare = [] {
    G.HeldAtDayStart[1] = 2;
    Recalculate();
  };
  for (const KeyEvent key : {kF2, kF10}) {
    SCOPED_TRACE(key.scan);
    SetUpDay();
    TestDevice refused;
    ASSERT_TRUE(RunDay(refused, std::vector<KeyEvent>{kDown, kEsc} + Chars("5") + key, prepare));
    EXPECT_EQ(G.LastKey, 32);
    EXPECT_EQ(G.Day, 1);
    EXPECT_EQ(G.OversoldCompany, 1);
    EXPECT_DOUBLE_EQ(G.OrderQty[SellRow][1], 5);
    EXPECT_EQ(G.EditText.str(), "00005.0");
    EXPECT_EQ(G.ChartPage, 0);
    EXPECT_EQ(Tones(refused), key.scan == scan::F2 ? "CCCCCCCEE" : "CCCEE");
    // The warning blocks the dialogue: two refusal tones and a quarter second.
    EXPECT_GE(refused.clock_frames, uint64_t{(3 * 9 + 400 + 250) * kFramesPerMs});

    SetUpDay();
    TestDevice corrected;
    EXPECT_FALSE(RunDay(
        corrected, std::vector<KeyEvent>{kDown, kEsc} + Chars("5") + key + kEsc + Chars("2") + key,
        prepare));
    EXPECT_DOUBLE_EQ(G.OrderQty[SellRow][1], 2);
    EXPECT_EQ(G.Holding[1], 0);
    EXPECT_EQ(G.Day, key.scan == scan::F2 ? 1 : 500);
  }
}

struct EndCase {
  const char* name;
  KeyEvent key;
  int day_after;
  int days_played;
  const char* tones;
};

TEST_F(TradeDayTest, F2ClosesTheDayAndF10EndsTheGameAndSoDoTheirCharacters) {
  const EndCase cases[] = {
      {"F2", kF2, 7, 0, "CCCC"},
      {"<", {'<', 0}, 7, 0, "CCCC"},
      {"F10", kF10, 500, 7, ""},
      {"D", {'D', 0}, 500, 7, ""},
  };
  for (const EndCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetUpDay();
    G.Day = 7;
    TestDevice fresh;
    EXPECT_FALSE(RunDay(fresh, {c.key}));
    EXPECT_EQ(G.Day, c.day_after);
    EXPECT_EQ(G.DaysPlayed, c.days_played);
    EXPECT_EQ(Tones(fresh), c.tones);
  }
}

struct BankruptcyCase {
  const char* quantity;
  double balance;
  bool bankrupt;
};

TEST_F(TradeDayTest, OnlyADebtAboveTheInitialSumIsBankruptcyAtF2) {
  const BankruptcyCase cases[] = {
      {"50", 0, false},
      {"100", -5000, false},
      {"100.01", -5001, true},
      {"200", -15000, true},
  };
  for (const BankruptcyCase& c : cases) {
    SCOPED_TRACE(c.quantity);
    SetUpDay();
    G.Day = 9;
    G.AskPrice[1] = 100;
    TestDevice fresh;
    EXPECT_FALSE(RunDay(fresh, std::vector<KeyEvent>{kEsc} + Chars(c.quantity) + kF2));
    EXPECT_NEAR(G.Balance, c.balance, 1e-6);
    EXPECT_EQ(G.Day, c.bankrupt ? 500 : 9);
    EXPECT_EQ(G.DaysPlayed, c.bankrupt ? 9 : 0);
  }
}

struct PageCase {
  int day;
  int page_before;
  int page_after;
};

TEST_F(TradeDayTest, F2TurnsTheChartPageOnDaysAfterAMultipleOfFifty) {
  const PageCase cases[] = {{1, 0, 0},   {50, 0, 0},  {51, 0, 1},  {52, 1, 1},
                            {100, 1, 1}, {101, 1, 2}, {451, 8, 9}, {499, 9, 9}};
  for (const PageCase& c : cases) {
    SCOPED_TRACE(c.day);
    SetUpDay();
    G.Day = static_cast<int16_t>(c.day);
    G.ChartPage = static_cast<int16_t>(c.page_before);
    TestDevice fresh;
    EXPECT_FALSE(RunDay(fresh, {kF2}));
    EXPECT_EQ(G.ChartPage, c.page_after);
    // The redrawn grid is labelled from the day before (its second label, clear of the value
    // axis, is ten days on); without a turn nothing stands there.
    const bool turned = c.page_after != c.page_before;
    const std::string label = turned ? FormatInt(c.day - 1 + 10, 3).str() : "   ";
    EXPECT_TRUE(ShowsText(g_picture, 129, 458, label, 15)) << ReadText(g_picture, 129, 458, 3, 15);
  }
}

TEST_F(TradeDayTest, TheTickerRunsAtLeastOncePerKeyAndOncePerPoll) {
  device.idle_polls_before_each_key = 2;
  // An extended key is read in two bytes without another poll in between.
  ASSERT_TRUE(RunDay(device, {Ext(scan::F1), {'a', 0}}));
  EXPECT_EQ(G.TickerCounter, 7);

  SetUpDay();
  G.TickerCounter = 19998;
  TestDevice second;
  ASSERT_TRUE(RunDay(second, {{'a', 0}, {'b', 0}}));
  EXPECT_EQ(G.TickerCounter, 2);
  EXPECT_EQ(G.TickerTo, 11);
}

// The field of company 1 (white box, light blue text) at x 128, y 275 with the cursor on 3.
TEST(DrawEditField, DrawsTheBoxTheTextAndTheBlockCursor) {
  SetUpDay();
  TestDevice device;
  RunProgram(
      device, +[] {
        G.EditText = "00012.5";
        G.CursorPos = 3;
        DrawEditField(BuyRow);
        g_picture = CapturePicture();
        EXPECT_EQ(Gfx().color(), 15);
        const Surface::ViewPort& vp = Gfx().viewport();
        EXPECT_EQ(vp.x1, 0);
        EXPECT_EQ(vp.y1, 0);
        EXPECT_EQ(vp.x2, 639);
        EXPECT_EQ(vp.y2, 479);
      });
  const int x = 128, y = 275;
  EXPECT_TRUE(ShowsText(g_picture, x, y, "00", 9));
  EXPECT_TRUE(ShowsText(g_picture, x + 24, y, "12.5", 9));
  EXPECT_TRUE(ShowsText(g_picture, x + 16, y, "0", 15));
  for (int py = y; py <= y + 7; ++py) {
    for (int px = x - 1; px <= x + 56; ++px) {
      const uint8_t c = g_picture.at(px, py);
      if (px < x || px > x + 55) {
        EXPECT_EQ(c, 0) << px << "," << py;
      } else if (px >= x + 15 && px <= x + 23) {
        EXPECT_TRUE(c == 8 || c == 15) << px << "," << py;
      } else {
        EXPECT_TRUE(c == 15 || c == 9) << px << "," << py;
      }
    }
  }
  // The cursor's column left of its cell is dark grey over the whole height.
  for (int py = y; py <= y + 7; ++py) EXPECT_EQ(g_picture.at(x + 15, py), 8);
}

TEST(DrawEditField, ShowsABlankCursorPastTheEndAndALongTextPastTheBox) {
  SetUpDay();
  TestDevice device;
  RunProgram(
      device, +[] {
        G.EditCol = 2;
        G.EditText = "5";
        G.CursorPos = 4;
        DrawEditField(SellRow);
        g_picture = CapturePicture();
      });
  // Company 2's box is dark grey like the cursor, which shows only as its character: none.
  const int x = 238, y = 315;
  EXPECT_TRUE(ShowsText(g_picture, x, y, "5", 11));
  for (int py = y; py <= y + 7; ++py) {
    for (int px = x + 8; px <= x + 55; ++px) EXPECT_EQ(g_picture.at(px, py), 8);
  }

  SetUpDay();
  TestDevice second;
  RunProgram(
      second, +[] {
        G.EditCol = 4;
        G.EditText = "1234567.0";
        G.CursorPos = 7;
        DrawEditField(BuyRow);
        g_picture = CapturePicture();
      });
  EXPECT_TRUE(ShowsText(g_picture, 458, 275, "123456", 12));
  EXPECT_TRUE(ShowsText(g_picture, 458 + 48, 275, "7", 15));
  EXPECT_TRUE(ShowsText(g_picture, 458 + 56, 275, ".0", 12));
}

}  // namespace
}  // namespace kotir
