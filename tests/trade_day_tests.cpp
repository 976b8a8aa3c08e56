// The day's dialogue on the in-memory device: the key table with its sounds and the edit field
// the player sees after each key, the commits and their repairs, the moves of the field,
// closing the day, ending the game and the drawing of the field.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "base/formats/cp866.h"
#include "game/accounting.h"
#include "game/main_routine.h"
#include "game/state/game_state.h"
#include "game/trade_day.h"
#include "machine/seam/platform.h"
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
using testing::KeysExhausted;
using testing::Picture;
using testing::ReadText;
using testing::RunOnDevice;
using testing::ShowsText;
using testing::TestDevice;

using Keys = std::vector<KeyEvent>;
KeyEvent Ext(uint8_t scan_code) { return {0, scan_code}; }
Keys Chars(std::string_view chars) {
  Keys keys;
  for (char c : chars) keys.push_back({static_cast<uint8_t>(c), 0});
  return keys;
}
Keys operator+(Keys a, const Keys& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
Keys operator+(Keys a, KeyEvent b) {
  a.push_back(b);
  return a;
}
const KeyEvent kEnter{13, 0}, kTab{9, 0}, kEsc{27, 0}, kBackspace{8, 0};
const KeyEvent kF2 = Ext(scan::F2), kF10 = Ext(scan::F10), kUp = Ext(scan::Up),
               kDown = Ext(scan::Down), kLeft = Ext(scan::Left);
// Esc empties the field, then `chars` are typed into it.
Keys Retype(std::string_view chars) { return Keys{kEsc} + Chars(chars); }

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

// The order table as the player sees it: the cells' corners and the columns' colours.
struct Cell {
  int row = 0, col = 0;  // row 0: no cell
  friend bool operator==(const Cell&, const Cell&) = default;
};
constexpr int kCellX[] = {0, 128, 238, 348, 458};
constexpr int kCellY[] = {0, 275, 315};
constexpr uint8_t kFieldTextColour[] = {0, 9, 11, 10, 12};
constexpr uint8_t kPanelColour[] = {0, 15, 8, 8, 15};

// The edit field on `cell`: a box of seven character cells in the column's panel colour with
// the text in the column's text colour, and the block cursor, dark grey and one pixel wider on
// the left than its character cell, with the character under it (a blank past the end of the
// text) in white. Pixels the field does not cover are not looked at.
::testing::AssertionResult ShowsField(const Picture& picture, Cell cell, std::string_view text,
                                      int cursor) {
  const int x = kCellX[cell.col], y = kCellY[cell.row];
  const int cursor_x = x + 8 * (cursor - 1);
  ExpectedPicture expected(picture);
  expected.Fill({x, y, x + 55, y + 7}, kPanelColour[cell.col]);
  expected.Text(x, y, text, 1, kFieldTextColour[cell.col]);
  expected.Fill({cursor_x - 1, y, cursor_x + 7, y + 7}, 8);
  const char under = static_cast<size_t>(cursor) <= text.size() ? text[cursor - 1] : ' ';
  expected.Text(cursor_x, y, std::string_view(&under, 1), 1, 15);
  const int right = std::max(x + 55, x + 8 * static_cast<int>(text.size()) - 1);
  ::testing::AssertionResult result = expected.Matches(picture, {x - 1, y, right, y + 7});
  if (!result) {
    result << " The field on row " << cell.row << " of column " << cell.col << " reads \""
           << ReadText(picture, x, y, 7, kFieldTextColour[cell.col]) << "\", the cursor's \""
           << ReadText(picture, cursor_x, y, 1, 15) << "\"; expected \"" << text
           << "\" with the cursor on " << cursor << ".";
  }
  return result;
}

// The quantity row of an order cell without the field: the screen's background pattern, and
// the quantity text in the column's panel colour.
::testing::AssertionResult ShowsQuantity(const Picture& picture, const Picture& background,
                                         Cell cell, std::string_view text) {
  const int x = kCellX[cell.col], y = kCellY[cell.row];
  ExpectedPicture expected(background);
  expected.Text(x, y, text, 1, kPanelColour[cell.col]);
  ::testing::AssertionResult result = expected.Matches(picture, {x, y, x + 70, y + 7});
  if (!result) {
    result << " The cell reads \"" << ReadText(picture, x, y, 7, kPanelColour[cell.col])
           << "\", not \"" << text << "\".";
  }
  return result;
}

// A trading day as NewDay leaves it, with fixed prices and the field at 00000.0 on the buy
// cell of company 1, the cursor on 1.
void SetUpDay() {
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
  G.TickerText = TextIn(Language::kRussian, TextId::kHelpText);
  G.EditCol = 1;
  G.CursorPos = 1;
  G.EditText = "00000.0";
  G.FieldModified = 0;
}

struct Day {
  bool keys_ran_out = false;  // the dialogue still waited for a key
  Picture background;         // the screen's pattern, before the order table was drawn
  Picture picture;            // what the player saw at the end
};

// Runs one day's dialogue in a fresh run on `device`, then the keys running out ends it where
// it stood. `before` changes the day's state before the order table is drawn; whatever it
// leaves in EditText is the field's text when the dialogue begins, as NewDay reloads the field
// after its displays.
Day RunDay(TestDevice& device, const std::vector<KeyEvent>& keys,
           const std::function<void()>& before = {}) {
  for (const KeyEvent& key : keys) device.keys.push_back(key);
  Day day;
  RunOnDevice(device, [&day, &before] {
    SetUpDay();
    if (before) before();
    // The trading screen's background, over the whole screen.
    Gfx().SetFillStyle(InterleaveFill, 12);
    Gfx().FloodFill(0, 0, 5);
    day.background = CapturePicture();
    const std::string field_text = G.EditText.str();
    Recalculate();
    G.EditText = field_text;
    try {
      TradeDay();
    } catch (const KeysExhausted&) {
      day.keys_ran_out = true;
    }
    day.picture = CapturePicture();
  });
  return day;
}

// One key (or a few) of the key table, from the field on the buy row of a company.
struct KeyCase {
  const char* name;
  std::vector<KeyEvent> keys;
  const char* text_before = "00000.0";
  int cursor_before = 1;
  int col_before = 1;
  double held = 0;  // held since the day before by the company of `col_before`
  // After the keys: the field's text, cursor and cell, the flag and the tones.
  const char* text = "00000.0";
  int cursor = 1;
  Cell field = {BuyRow, 1};
  int modified = 0;
  std::string tones = "C";
  // The cell that took a commit, the quantity stored and the text that cell shows once the
  // field has left it; no cell when nothing was committed.
  Cell commit = {};
  double stored = 0;
  const char* shows = "";
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

// Keys that edit the field, with a click each, and commit nothing: the text and the cursor
// before and after.
KeyCase Edit(const char* name, const Keys& keys, const char* text_before, int cursor_before,
             const char* text, int cursor) {
  return {.name = name,
          .keys = keys,
          .text_before = text_before,
          .cursor_before = cursor_before,
          .text = text,
          .cursor = cursor,
          .tones = std::string(keys.size(), 'C')};
}

// The same for keys that leave the field changed since its last commit.
KeyCase Typed(const char* name, const Keys& keys, const char* text_before, int cursor_before,
              const char* text, int cursor) {
  KeyCase c = Edit(name, keys, text_before, cursor_before, text, cursor);
  c.modified = 1;
  return c;
}

// A key that only moves the cursor, from `from` to `to`.
KeyCase Move(const char* name, const Keys& keys, int from, int to) {
  return Edit(name, keys, "00012.5", from, "00012.5", to);
}

// A key the field refuses with the refusal tone, leaving the text and the cursor.
KeyCase Refused(const char* name, const Keys& keys) {
  KeyCase c = Edit(name, keys, "00012.5", 3, "00012.5", 3);
  c.tones = "E";
  return c;
}

// Another key that does what `like` does.
KeyCase Alias(const char* name, const Keys& keys, KeyCase like) {
  like.name = name;
  like.keys = keys;
  return like;
}

const KeyCase kDownToTheSellRow = {.name = "DownGoesToTheSellRowOfACompanyHeld",
                                   .keys = {kDown},
                                   .text_before = "4",
                                   .cursor_before = 3,
                                   .held = 10,
                                   .cursor = 3,
                                   .field = {SellRow, 1},
                                   .commit = {BuyRow, 1},
                                   .stored = 4,
                                   .shows = "00004.0"};

const KeyCase kKeyCases[] = {
    Typed("DigitOverwritesAtTheCursor", Chars("5"), "00000.0", 1, "50000.0", 2),
    Typed("PointTypesItself", Chars("."), "00000.0", 3, "00.00.0", 4),
    Typed("BlankAtSevenWrapsToOne", Chars(" "), "00000.0", 7, "00000. ", 1),
    Typed("TypingPastTheEndAppends", Chars("7"), "", 4, "7", 5),
    Typed("ExtendedScanCode53Types5", {Ext(53)}, "00000.0", 1, "50000.0", 2),
    Edit("Backspace", {kBackspace}, "00012.5", 3, "0012.5", 2),
    Edit("BackspaceAtOneOnlyClicks", {kBackspace}, "00012.5", 1, "00012.5", 1),
    Edit("BackspacePastTheEnd", {kBackspace}, "12", 5, "12", 4),
    Edit("Esc", {kEsc}, "00012.5", 4, "", 1),
    Move("Home", {Ext(scan::Home)}, 5, 1),
    Move("GIsHome", Chars("G"), 5, 1),
    Move("End", {Ext(scan::End)}, 2, 7),
    Move("OIsEnd", Chars("O"), 2, 7),
    Move("Left", {kLeft}, 4, 3),
    Move("LeftFromOneToSeven", {kLeft}, 1, 7),
    Move("KIsLeft", Chars("K"), 4, 3),
    Move("Right", {Ext(scan::Right)}, 3, 4),
    Move("RightFromSevenToOne", {Ext(scan::Right)}, 7, 1),
    Move("MIsRight", Chars("M"), 3, 4),
    Edit("Del", {Ext(scan::Del)}, "00012.5", 6, "000125", 6),
    Edit("SIsDel", Chars("S"), "00012.5", 6, "000125", 6),
    Edit("DelPastTheEnd", {Ext(scan::Del)}, "12", 5, "12", 5),
    Refused("LowerCaseRefused", Chars("a")),
    Refused("F1Refused", {Ext(scan::F1)}),
    Refused("InsRefused", {Ext(scan::Ins)}),
    Typed("EscLeftAndFiveAppendAtOne", Keys{kEsc, kLeft} + Chars("5"), "00012.5", 4, "5", 1),
    Typed("SevenBlanks", Chars("       "), "00012.5", 1, "       ", 1),
    {.name = "EnterCommitsReloadsAndClearsTheFlag",
     .keys = Chars("5") + kEnter,
     .text_before = "12.5",
     .text = "00052.5",
     .cursor = 2,
     .tones = "CC",
     .commit = {BuyRow, 1},
     .stored = 52.5},
    {.name = "TabCommitsAndMovesToTheNextCompany",
     .keys = Retype("3") + kTab,
     .cursor = 2,
     .field = {BuyRow, 2},
     .modified = 1,
     .tones = "CCC",
     .commit = {BuyRow, 1},
     .stored = 3,
     .shows = "00003.0"},
    {.name = "TabFromCompanyFourGoesToCompanyOne",
     .keys = {kTab},
     .text_before = "2",
     .col_before = 4,
     .commit = {BuyRow, 4},
     .stored = 2,
     .shows = "00002.0"},
    kDownToTheSellRow,
    Alias("PIsDown", Chars("P"), kDownToTheSellRow),
    {.name = "HIsUp",
     .keys = Chars("H"),
     .held = 10,
     .field = {SellRow, 1},
     .commit = {BuyRow, 1},
     .stored = 0,
     .shows = "00000.0"},
    {.name = "UpFromTheSellRowGoesBackToTheBuyRow",
     .keys = Keys{kDown} + Retype("6") + kUp,
     .held = 10,
     .cursor = 2,
     .modified = 1,
     .tones = "CCCC",
     .commit = {SellRow, 1},
     .stored = 6,
     .shows = "00006.0"},
    {.name = "UpRefusedOnACompanyNotHeld",
     .keys = {kUp},
     .text_before = "00012.5",
     .cursor_before = 4,
     .text = "00012.5",
     .cursor = 4,
     .tones = "CE"},
};

class TradeDayKey : public ::testing::TestWithParam<KeyCase> {};

TEST_P(TradeDayKey, LeavesTheFieldAsThePlayerSeesIt) {
  const KeyCase& c = GetParam();
  TestDevice device;
  const Day day = RunDay(device, c.keys, [&c] {
    G.EditCol = static_cast<int16_t>(c.col_before);
    G.HeldAtDayStart[c.col_before] = c.held;
    G.CursorPos = static_cast<int16_t>(c.cursor_before);
    G.EditText = c.text_before;
  });
  ASSERT_TRUE(day.keys_ran_out);
  EXPECT_EQ(G.EditText.str(), c.text);
  EXPECT_EQ(G.CursorPos, c.cursor);
  EXPECT_EQ(EditRow, c.field.row);
  EXPECT_EQ(G.EditCol, c.field.col);
  EXPECT_EQ(G.FieldModified, c.modified);
  EXPECT_EQ(Tones(device), c.tones);
  EXPECT_EQ(G.Day, 1);
  EXPECT_TRUE(ShowsField(day.picture, c.field, c.text, c.cursor));
  for (int row = BuyRow; row <= SellRow; ++row) {
    for (int col = 1; col <= CompanyCount; ++col) {
      const bool committed = Cell{row, col} == c.commit;
      EXPECT_EQ(G.OrderQty[row][col], committed ? c.stored : 0) << row << "," << col;
    }
  }
  if (c.commit.row != 0 && c.commit != c.field) {
    EXPECT_TRUE(ShowsQuantity(day.picture, day.background, c.commit, c.shows));
  }
}

INSTANTIATE_TEST_SUITE_P(KeyTable, TradeDayKey, ::testing::ValuesIn(kKeyCases),
                         [](const ::testing::TestParamInfo<KeyCase>& info) {
                           return std::string(info.param.name);
                         });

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
    RunOnDevice([&c] {
      SetUpDay();
      EditRow = BuyRow;
      G.EditCol = 4;
      G.EditText = c.text;
      CommitField();
      EXPECT_EQ(G.EditText.str(), c.repaired);
      EXPECT_DOUBLE_EQ(G.OrderQty[BuyRow][4], c.quantity);
      EXPECT_DOUBLE_EQ(G.OrderSum[BuyRow][4], c.quantity * 33);
    });
  }
}

TEST(CommitField, ReplacesTheCellOfTheSellRowAtTheBid) {
  RunOnDevice([] {
    SetUpDay();
    EditRow = SellRow;
    G.EditCol = 2;
    G.OrderQty[SellRow][2] = 7;
    G.EditText = "00002.5";
    CommitField();
    EXPECT_DOUBLE_EQ(G.OrderQty[SellRow][2], 2.5);
    EXPECT_DOUBLE_EQ(G.OrderSum[SellRow][2], 2.5 * 80);
    EXPECT_EQ(G.OrderQty[BuyRow][2], 0);
  });
}

TEST(TradeDay, EnterCommitsRecalculatesAndRedrawsTheOvals) {
  TestDevice device;
  const Day day = RunDay(device, Retype("12.5") + kEnter);
  ASSERT_TRUE(day.keys_ran_out);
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
  EXPECT_TRUE(ShowsField(day.picture, {BuyRow, 1}, "00012.5", 5));
  // The ovals follow the commit: the profit and the remainder.
  EXPECT_TRUE(ShowsText(day.picture, 6, 222, "000.00-.550", 13))
      << ReadText(day.picture, 6, 222, 11, 13);
  EXPECT_TRUE(ShowsText(day.picture, 546, 142, "000.004.450", 9))
      << ReadText(day.picture, 546, 142, 11, 9);
}

TEST(TradeDay, EscThenEnterStoresZero) {
  TestDevice device;
  const Day day = RunDay(device, Chars("5") + kEnter + kEsc + kEnter);
  EXPECT_EQ(G.OrderQty[BuyRow][1], 0);
  EXPECT_EQ(G.EditText.str(), "00000.0");
  EXPECT_TRUE(ShowsField(day.picture, {BuyRow, 1}, "00000.0", 1));
}

TEST(TradeDay, EscAndF2AfterACommittedFiveCloseTheDayWithFive) {
  TestDevice device;
  EXPECT_FALSE(RunDay(device, Retype("5") + kEnter + kEsc + kF2).keys_ran_out);
  EXPECT_DOUBLE_EQ(G.OrderQty[BuyRow][1], 5);
  EXPECT_EQ(G.LastKey, 60);
  EXPECT_EQ(G.Day, 1);
  EXPECT_EQ(Tones(device), "CCCCCCCC");
}

TEST(TradeDay, F2AndF10CommitAPendingEdit) {
  TestDevice closing;
  EXPECT_FALSE(RunDay(closing, Retype("7") + kF2).keys_ran_out);
  EXPECT_DOUBLE_EQ(G.OrderQty[BuyRow][1], 7);
  EXPECT_DOUBLE_EQ(G.Balance, 5000 - 7 * 44);
  EXPECT_EQ(Tones(closing), "CCCCCC");

  TestDevice ending;
  EXPECT_FALSE(RunDay(ending, Retype("3") + kF10).keys_ran_out);
  EXPECT_DOUBLE_EQ(G.OrderQty[BuyRow][1], 3);
  EXPECT_EQ(G.Day, 500);
  EXPECT_EQ(G.DaysPlayed, 1);
  EXPECT_EQ(Tones(ending), "CC");
}

TEST(TradeDay, TabFromTheSellRowOfCompanyFourGoesToTheBuyRowOfCompanyOne) {
  TestDevice device;
  const Day day = RunDay(device, {kDown, kTab}, [] {
    G.HeldAtDayStart[4] = 10;
    G.EditCol = 4;
  });
  ASSERT_TRUE(day.keys_ran_out);
  EXPECT_EQ(EditRow, BuyRow);
  EXPECT_EQ(G.EditCol, 1);
  EXPECT_EQ(Tones(device), "CC");
  EXPECT_TRUE(ShowsField(day.picture, {BuyRow, 1}, "00000.0", 1));
  EXPECT_TRUE(ShowsQuantity(day.picture, day.background, {SellRow, 4}, "00000.0"));
}

TEST(TradeDay, TheTypedQuantityComesBackRoundedAndCommitsAsShown) {
  TestDevice device;
  const Day day = RunDay(device, Chars("0002.37") + kTab + kTab + kTab + kTab);
  ASSERT_TRUE(day.keys_ran_out);
  EXPECT_DOUBLE_EQ(G.OrderQty[BuyRow][1], 2.37);
  EXPECT_EQ(G.EditCol, 1);
  EXPECT_EQ(G.EditText.str(), "00002.4");
  EXPECT_TRUE(ShowsField(day.picture, {BuyRow, 1}, "00002.4", 1));

  TestDevice second;
  ASSERT_TRUE(RunDay(second, Chars("0002.37") + kTab + kTab + kTab + kTab + kEnter).keys_ran_out);
  EXPECT_DOUBLE_EQ(G.OrderQty[BuyRow][1], 2.4);
}

TEST(TradeDay, UpIsRefusedOnACompanyNotHeldEvenWithAnUncommittedPurchase) {
  TestDevice device;
  const Day day = RunDay(device, Keys{kUp} + Retype("5") + kUp + kDown);
  ASSERT_TRUE(day.keys_ran_out);
  EXPECT_EQ(EditRow, BuyRow);
  EXPECT_EQ(G.EditText.str(), "5");
  EXPECT_EQ(G.OrderQty[BuyRow][1], 0);
  EXPECT_EQ(Tones(device), "CECCCECE");
  EXPECT_TRUE(ShowsField(day.picture, {BuyRow, 1}, "5", 2));
}

TEST(TradeDay, UpAndDownToggleTheRowOnceACompanyIsHeld) {
  TestDevice device;
  ASSERT_TRUE(RunDay(device, Retype("5") + kEnter + kUp).keys_ran_out);
  EXPECT_EQ(EditRow, SellRow);
  EXPECT_EQ(G.EditText.str(), "00000.0");
  EXPECT_EQ(Tones(device), "CCCC");

  // Selling everything leaves a holding of 0, and from the sell row Up still moves.
  TestDevice second;
  const Day day = RunDay(second, Retype("5") + kEnter + kUp + Retype("5") + kUp);
  ASSERT_TRUE(day.keys_ran_out);
  EXPECT_EQ(EditRow, BuyRow);
  EXPECT_DOUBLE_EQ(G.OrderQty[SellRow][1], 5);
  EXPECT_EQ(G.Holding[1], 0);
  EXPECT_EQ(G.OversoldCompany, 0);
  EXPECT_EQ(G.EditText.str(), "00005.0");
  EXPECT_EQ(Tones(second), "CCCCCCC");
  EXPECT_TRUE(ShowsField(day.picture, {BuyRow, 1}, "00005.0", 2));
  EXPECT_TRUE(ShowsQuantity(day.picture, day.background, {SellRow, 1}, "00005.0"));
}

TEST(TradeDay, AnOversoldCompanyShutsItsSellRowUntilALargerPurchase) {
  const auto two_held = [] {
    G.HeldAtDayStart[2] = 2;
    G.EditCol = 2;
  };
  // Enter keeps the oversold quantity and warns; back on the buy row the sell row is shut.
  TestDevice device;
  const Day day = RunDay(device, Keys{kDown} + Retype("5") + kEnter + kUp + kDown, two_held);
  ASSERT_TRUE(day.keys_ran_out);
  EXPECT_DOUBLE_EQ(G.OrderQty[SellRow][2], 5);
  EXPECT_EQ(G.OversoldCompany, 2);
  EXPECT_EQ(EditRow, BuyRow);
  EXPECT_EQ(Tones(device), "CCCCEECCE");
  EXPECT_TRUE(ShowsText(day.picture, 104, 70,
                        Cp866("     Hельзя продать больше, чем есть ! Акция N 2."), 14))
      << ReadText(day.picture, 104, 70, 49, 14);

  TestDevice second;
  ASSERT_TRUE(RunDay(second,
                     Keys{kDown} + Retype("5") + kEnter + kUp + Retype("4") + kEnter + kDown,
                     two_held)
                  .keys_ran_out);
  EXPECT_EQ(EditRow, SellRow);
  EXPECT_DOUBLE_EQ(G.Holding[2], 1);
  EXPECT_EQ(G.EditText.str(), "00005.0");
}

TEST(TradeDay, OversellingRefusesF2AndF10WithTheWarning) {
  const auto two_held = [] { G.HeldAtDayStart[1] = 2; };
  for (const KeyEvent key : {kF2, kF10}) {
    SCOPED_TRACE(key.scan);
    TestDevice refused;
    const Day day = RunDay(refused, Keys{kDown} + Retype("5") + key, two_held);
    ASSERT_TRUE(day.keys_ran_out);
    EXPECT_EQ(G.LastKey, 32);
    EXPECT_EQ(G.Day, 1);
    EXPECT_EQ(G.OversoldCompany, 1);
    EXPECT_DOUBLE_EQ(G.OrderQty[SellRow][1], 5);
    EXPECT_EQ(G.EditText.str(), "00005.0");
    EXPECT_EQ(G.ChartPage, 0);
    EXPECT_EQ(Tones(refused), key.scan == scan::F2 ? "CCCCCCCEE" : "CCCEE");
    // The warning blocks the dialogue: two refusal tones and a quarter second.
    EXPECT_GE(refused.clock_frames, uint64_t{3 * 9 + 400 + 250} * kFramesPerMs);

    TestDevice corrected;
    EXPECT_FALSE(RunDay(corrected, Keys{kDown} + Retype("5") + key + Retype("2") + key, two_held)
                     .keys_ran_out);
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

TEST(TradeDay, F2ClosesTheDayAndF10EndsTheGameAndSoDoTheirCharacters) {
  const EndCase cases[] = {
      {"F2", kF2, 7, 0, "CCCC"},
      {"<", {'<', 0}, 7, 0, "CCCC"},
      {"F10", kF10, 500, 7, ""},
      {"D", {'D', 0}, 500, 7, ""},
  };
  for (const EndCase& c : cases) {
    SCOPED_TRACE(c.name);
    TestDevice device;
    EXPECT_FALSE(RunDay(device, {c.key}, [] { G.Day = 7; }).keys_ran_out);
    EXPECT_EQ(G.Day, c.day_after);
    EXPECT_EQ(G.DaysPlayed, c.days_played);
    EXPECT_EQ(Tones(device), c.tones);
  }
}

struct BankruptcyCase {
  const char* quantity;
  double balance;
  bool bankrupt;
};

TEST(TradeDay, OnlyADebtAboveTheInitialSumIsBankruptcyAtF2) {
  const BankruptcyCase cases[] = {
      {"50", 0, false},
      {"100", -5000, false},
      {"100.01", -5001, true},
      {"200", -15000, true},
  };
  for (const BankruptcyCase& c : cases) {
    SCOPED_TRACE(c.quantity);
    TestDevice device;
    EXPECT_FALSE(RunDay(device, Retype(c.quantity) + kF2, [] {
                   G.Day = 9;
                   G.AskPrice[1] = 100;
                 }).keys_ran_out);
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

TEST(TradeDay, F2TurnsTheChartPageOnDaysAfterAMultipleOfFifty) {
  const PageCase cases[] = {{1, 0, 0},   {50, 0, 0},  {51, 0, 1},  {52, 1, 1},
                            {100, 1, 1}, {101, 1, 2}, {451, 8, 9}, {499, 9, 9}};
  for (const PageCase& c : cases) {
    SCOPED_TRACE(c.day);
    TestDevice device;
    const Day day = RunDay(device, {kF2}, [&c] {
      G.Day = static_cast<int16_t>(c.day);
      G.ChartPage = static_cast<int16_t>(c.page_before);
    });
    EXPECT_FALSE(day.keys_ran_out);
    EXPECT_EQ(G.ChartPage, c.page_after);
    // The redrawn grid is labelled from the day before (its second label, clear of the value
    // axis, is ten days on); without a turn nothing stands there.
    const bool turned = c.page_after != c.page_before;
    const std::string label = turned ? FormatInt(c.day - 1 + 10, 3).str() : "   ";
    EXPECT_TRUE(ShowsText(day.picture, 129, 458, label, 15))
        << ReadText(day.picture, 129, 458, 3, 15);
  }
}

TEST(TradeDay, TheTickerRunsAtLeastOncePerKeyAndOncePerPoll) {
  TestDevice device;
  device.idle_polls_before_each_key = 2;
  // An extended key is read in two bytes without another poll in between.
  ASSERT_TRUE(RunDay(device, {Ext(scan::F1), {'a', 0}}).keys_ran_out);
  EXPECT_EQ(G.TickerCounter, 7);

  TestDevice second;
  ASSERT_TRUE(RunDay(second, {{'a', 0}, {'b', 0}}, [] { G.TickerCounter = 19998; }).keys_ran_out);
  EXPECT_EQ(G.TickerCounter, 2);
  EXPECT_EQ(G.TickerTo, 11);
}

// The field of company 1 (white box, light blue text) at x 128, y 275 with the cursor on 3.
TEST(DrawEditField, DrawsTheBoxTheTextAndTheBlockCursorAndLeavesTheRestingState) {
  RunOnDevice([] {
    SetUpDay();
    G.EditText = "00012.5";
    G.CursorPos = 3;
    DrawEditField(BuyRow);
    const Picture picture = CapturePicture();
    EXPECT_TRUE(ShowsField(picture, {BuyRow, 1}, "00012.5", 3));
    // Nothing around the box: the cursor alone reaches left of it, and only from position 1.
    for (int y = 275; y <= 282; ++y) {
      EXPECT_EQ(picture.at(127, y), 0) << y;
      EXPECT_EQ(picture.at(184, y), 0) << y;
    }
    EXPECT_EQ(Gfx().color(), 15);
    const Surface::ViewPort& vp = Gfx().viewport();
    EXPECT_EQ(vp.x1, 0);
    EXPECT_EQ(vp.y1, 0);
    EXPECT_EQ(vp.x2, 639);
    EXPECT_EQ(vp.y2, 479);
  });
}

TEST(DrawEditField, ShowsABlankCursorPastTheEndAndALongTextPastTheBox) {
  RunOnDevice([] {
    SetUpDay();
    // Company 2's box is dark grey like the cursor, which shows only as its character.
    G.EditCol = 2;
    G.EditText = "5";
    G.CursorPos = 4;
    DrawEditField(SellRow);
    EXPECT_TRUE(ShowsField(CapturePicture(), {SellRow, 2}, "5", 4));

    G.EditCol = 4;
    G.EditText = "1234567.0";
    G.CursorPos = 7;
    DrawEditField(BuyRow);
    EXPECT_TRUE(ShowsField(CapturePicture(), {BuyRow, 4}, "1234567.0", 7));
  });
}

}  // namespace
}  // namespace kotir
