// GameState as JSON: every field under its name with as many values as the game declares,
// arrays from index 1, texts as UTF-8, reals that read back exactly; checked by parsing the
// text back.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "base/formats/cp866.h"
#include "game/state/game_state.h"
#include "game/state_log.h"
#include "support/json_lines.h"
#include "support/test_device.h"

namespace kotir {
namespace {

using testing::Json;
using testing::ParseJson;
using testing::RunOnDevice;

// The log's fields as one object, read by the tests' JSON reader, which refuses anything
// outside JSON's syntax.
Json ParseFields() {
  // Appended: a literal + string draws GCC 12's false -Wrestrict at -O3.
  std::string object = "{";
  // GameStateJsonFields gives the members without their enclosing braces, so the braces are put
  // around them here to make one object.
  object += GameStateJsonFields();
  object += '}';
  return ParseJson(object);
}

// Compares the bit patterns, because == calls 0.0 and -0.0 equal and would miss a lost sign. The
// case -0.0 in the table below depends on this.
bool SameBits(double a, double b) {
  return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
}

TEST(JsonReal, ReadsBackExactlyInTheShortestText) {
  struct Case {
    double value;
    const char* text;  // nullptr: only the round trip is checked
  };
  // The cases without a text are at the edges of the range or have long expansions, among them the
  // smallest denormal and the largest finite double. For these only the bits count.
  const std::vector<Case> cases = {
      {0, "0"},
      {-0.0, "-0"},
      {5000, "5000"},
      {0.1, "0.1"},
      {4983.5, "4983.5"},
      {-1234.4, "-1234.4"},
      {0.1 + 0.2, "0.30000000000000004"},
      {1.0 / 3, nullptr},
      {1e300, nullptr},
      {-2.5e-8, nullptr},
      {std::numeric_limits<double>::denorm_min(), nullptr},
      {std::numeric_limits<double>::max(), nullptr},
  };
  for (const Case& c : cases) {
    const std::string text = JsonReal(c.value);
    if (c.text != nullptr) {
      EXPECT_EQ(text, c.text);
    }
    Json json;
    // Text that does not parse ends the test here, since the checks below would otherwise look at
    // a value that was never read.
    ASSERT_NO_THROW(json = ParseJson(text)) << text;
    EXPECT_EQ(json.kind, Json::Kind::Number) << text;
    EXPECT_TRUE(SameBits(json.number, c.value)) << text;
  }
  // JSON has no way to write infinity or NaN, so these become null. They are the values that do
  // not survive the round trip, which is why they stand outside the table.
  EXPECT_EQ(JsonReal(std::numeric_limits<double>::infinity()), "null");
  EXPECT_EQ(JsonReal(-std::numeric_limits<double>::infinity()), "null");
  EXPECT_EQ(JsonReal(std::nan("")), "null");
}

TEST(JsonString, EscapesWhatJsonRequires) {
  // The lone NUL is built with an explicit length, because a string made from the bare literal
  // would end at the NUL and be empty. The expected texts also fix that 0x7f is escaped, and that
  // Cyrillic and block characters pass through as they are.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "\"\""},
      {"plain text", "\"plain text\""},
      {"say \"F2\"", "\"say \\\"F2\\\"\""},
      {"C:\\GAME", "\"C:\\\\GAME\""},
      {"a\nb\rc\td", "\"a\\nb\\rc\\td\""},
      {std::string("\x01\x1f\x7f", 3), "\"\\u0001\\u001f\\u007f\""},
      {std::string("\0", 1), "\"\\u0000\""},
      {"Долг █", "\"Долг █\""},
  };
  for (const auto& [utf8, json] : cases) EXPECT_EQ(JsonString(utf8), json);
}

// Each test looks at the state of a fresh run, as the harness logs it.
TEST(StateLog, EveryFieldStandsUnderItsNameInOrder) {
  RunOnDevice([] {
    const Json json = ParseFields();
    std::vector<std::string> names;
    for (const auto& member : json.members) names.push_back(member.first);
    const std::vector<std::string> expected = {"InitialSum",   "Day",
                                               "DaysPlayed",   "DailyFlow",
                                               "Balance",      "Profit",
                                               "BasePrice",    "PrevBid",
                                               "Shock",        "BidPrice",
                                               "AskPrice",     "HeldAtDayStart",
                                               "Holding",      "OrderQty",
                                               "OrderSum",     "OversoldCompany",
                                               "EditCol",      "CursorPos",
                                               "EditText",     "FieldModified",
                                               "LastKey",      "ChartPage",
                                               "ChartPrevY",   "ChartCurY",
                                               "ChartOriginX", "ChartOriginY",
                                               "TickerText",   "TickerFrom",
                                               "TickerTo",     "TickerCounter",
                                               "MaxX",         "MaxY",
                                               "ColumnX",      "BidRowY",
                                               "AskRowY",      "HoldingRowY",
                                               "OrderRowY",    "CompanyNameLines",
                                               "TextColor",    "BackColor",
                                               "PcxResult"};
    // Comparing the whole lists makes a missing, an added and a moved field fail alike, so a field
    // added to the log has to be added above at the same place.
    EXPECT_EQ(names, expected);
  });
}

// A value's shape as a declaration gives it: "number", "text", "number[2][5]" for an array of
// two arrays of five numbers; "mixed" for an array whose items differ.
std::string Shape(const Json& json) {
  // Works from the inside out: an array takes the shape of its first item, checks the other items
  // against it, and then adds its own length.
  switch (json.kind) {
    case Json::Kind::Number:
      return "number";
    case Json::Kind::String:
      return "text";
    case Json::Kind::Array: {
      // An empty array has no item to describe and comes out as "nothing[0]", which matches no
      // declared shape.
      std::string item = json.items.empty() ? "nothing" : Shape(json.items.front());
      for (const Json& other : json.items) {
        if (Shape(other) != item) return "mixed";
      }
      // The outer length has to stand before the inner ones. Two rows of "number[5]" find the
      // bracket at 6 and become "number[2][5]"; for a plain "number" find gives npos, which min
      // turns into the end of the text.
      const size_t inner = std::min(item.find('['), item.size());
      return item.insert(inner, "[" + std::to_string(json.items.size()) + "]");
    }
    default:
      return "other";
  }
}

TEST(StateLog, EveryFieldHoldsAsManyValuesAsTheGameDeclares) {
  RunOnDevice([] {
    // DailyFlow runs to the day, which at the start is day 0.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"InitialSum", "number"},     {"Day", "number"},
        {"DaysPlayed", "number"},     {"DailyFlow", "number[1]"},
        {"Balance", "number"},        {"Profit", "number"},
        {"BasePrice", "number[4]"},   {"PrevBid", "number[4]"},
        {"Shock", "number[4]"},       {"BidPrice", "number[4]"},
        {"AskPrice", "number[4]"},    {"HeldAtDayStart", "number[4]"},
        {"Holding", "number[4]"},     {"OrderQty", "number[2][5]"},
        {"OrderSum", "number[2][5]"}, {"OversoldCompany", "number"},
        {"EditCol", "number"},        {"CursorPos", "number"},
        {"EditText", "text"},         {"FieldModified", "number"},
        {"LastKey", "number"},        {"ChartPage", "number"},
        {"ChartPrevY", "number[3]"},  {"ChartCurY", "number[3]"},
        {"ChartOriginX", "number"},   {"ChartOriginY", "number"},
        {"TickerText", "text"},       {"TickerFrom", "number"},
        {"TickerTo", "number"},       {"TickerCounter", "number"},
        {"MaxX", "number"},           {"MaxY", "number"},
        {"ColumnX", "number[5]"},     {"BidRowY", "number"},
        {"AskRowY", "number"},        {"HoldingRowY", "number"},
        {"OrderRowY", "number[2]"},   {"CompanyNameLines", "text[4][4]"},
        {"TextColor", "number[5]"},   {"BackColor", "number[5]"},
        {"PcxResult", "number"},
    };
    std::vector<std::pair<std::string, std::string>> shapes;
    for (const auto& member : ParseFields().members) {
      shapes.emplace_back(member.first, Shape(member.second));
    }
    // The sizes must agree before the loop indexes both lists with one counter. Comparing pair by
    // pair then names just the field that differs.
    ASSERT_EQ(shapes.size(), expected.size());
    for (size_t i = 0; i < shapes.size(); ++i) EXPECT_EQ(shapes[i], expected[i]);
  });
}

// Gives the fields values that differ from item to item, logs them and compares. The game's arrays
// start at 1 and the JSON items at 0, so item i of the one is i - 1 of the other; DailyFlow starts
// at 0 in both.
TEST(StateLog, ValuesReadBackExactly) {
  RunOnDevice([] {
    G.InitialSum = 5000;
    G.Day = 3;
    G.DaysPlayed = 2;
    G.DailyFlow[0] = 5000;
    G.DailyFlow[1] = -1234.5;
    G.DailyFlow[2] = 0.1 + 0.2;
    G.DailyFlow[3] = 1.0 / 3;
    G.DailyFlow[4] = 99;  // beyond Day: not logged
    G.Balance = -4321.25;
    G.Profit = 1e-7;
    for (int i = 1; i <= 4; ++i) {
      G.PrevBid[i] = 10 * i;
      G.Shock[i] = -1.0 / (i + 1);
      G.BidPrice[i] = 20 * i;
      G.AskPrice[i] = 22 * i;
      G.HeldAtDayStart[i] = 0.5 * i;
      G.Holding[i] = 1.25 * i;
    }
    for (int r = 1; r <= 2; ++r) {
      for (int c = 1; c <= 5; ++c) {
        // Row and column make up the number, 11 to 15 and 21 to 25, so that swapped indices or
        // rows cannot go unnoticed.
        G.OrderQty[r][c] = 10 * r + c;
        G.OrderSum[r][c] = -(10 * r + c) / 8.0;
      }
    }
    G.OversoldCompany = 3;
    G.EditCol = 4;
    G.CursorPos = 7;
    // The quote and the backslash have to be escaped in the log and come back as single
    // characters.
    G.EditText = Cp866("0\"1\\2");
    G.LastKey = 200;
    G.ChartPrevY[1] = -5;
    G.ChartCurY[3] = 77;
    G.TickerText = Cp866("Клавишей \"F2\"");
    // The largest unsigned 16-bit value, which would come back as -1 if it were logged as a signed
    // one.
    G.MaxX = 65535;
    G.ColumnX[5] = 555;
    G.OrderRowY[2] = 315;
    G.PcxResult = -1;

    const Json json = ParseFields();
    EXPECT_EQ(json["InitialSum"].number, 5000);
    EXPECT_EQ(json["Day"].number, 3);
    EXPECT_EQ(json["DaysPlayed"].number, 2);
    const Json& flow = json["DailyFlow"];
    // Day is 3, so entries 0 to 3 are logged and the 99 in entry 4 is left out.
    ASSERT_EQ(flow.items.size(), 4u);
    for (int d = 0; d <= 3; ++d) EXPECT_TRUE(SameBits(flow[d].number, G.DailyFlow[d])) << d;
    EXPECT_EQ(json["Balance"].number, -4321.25);
    EXPECT_TRUE(SameBits(json["Profit"].number, 1e-7));
    // BasePrice is a static member, so its address is an ordinary pointer and fits in the same
    // list as those of the fields of G. It is not set above.
    const std::vector<std::pair<const char*, const Array1<double, 4>*>> rows = {
        {"BasePrice", &GameState::BasePrice},
        {"PrevBid", &G.PrevBid},
        {"Shock", &G.Shock},
        {"BidPrice", &G.BidPrice},
        {"AskPrice", &G.AskPrice},
        {"HeldAtDayStart", &G.HeldAtDayStart},
        {"Holding", &G.Holding}};
    for (const auto& [name, row] : rows) {
      ASSERT_EQ(json[name].items.size(), 4u) << name;
      for (int i = 1; i <= 4; ++i) {
        EXPECT_TRUE(SameBits(json[name][i - 1].number, (*row)[i])) << name << " " << i;
      }
    }
    // A fixed number beside the comparison with the table itself, which would hold for whatever
    // the table contained.
    EXPECT_EQ(json["BasePrice"][0].number, 39);
    // Both tables have the same type, so one loop serves them and the name picks the one to
    // compare with.
    for (const char* name : {"OrderQty", "OrderSum"}) {
      const Array1<Array1<double, 5>, 2>& table =
          std::string(name) == "OrderQty" ? G.OrderQty : G.OrderSum;
      ASSERT_EQ(json[name].items.size(), 2u) << name;
      for (int r = 1; r <= 2; ++r) {
        ASSERT_EQ(json[name][r - 1].items.size(), 5u) << name;
        for (int c = 1; c <= 5; ++c) {
          EXPECT_TRUE(SameBits(json[name][r - 1][c - 1].number, table[r][c])) << name;
        }
      }
    }
    // Items [1][4] are row 2, column 5 of the game's table: 10 * 2 + 5 = 25.
    EXPECT_EQ(json["OrderQty"][1][4].number, 25);
    EXPECT_EQ(json["OversoldCompany"].number, 3);
    EXPECT_EQ(json["EditCol"].number, 4);
    EXPECT_EQ(json["CursorPos"].number, 7);
    EXPECT_EQ(json["EditText"].text, "0\"1\\2");
    EXPECT_EQ(json["LastKey"].number, 200);
    EXPECT_EQ(json["ChartPrevY"][0].number, -5);
    EXPECT_EQ(json["ChartCurY"][2].number, 77);
    EXPECT_EQ(json["TickerText"].text, "Клавишей \"F2\"");
    EXPECT_EQ(json["MaxX"].number, 65535);
    EXPECT_EQ(json["ColumnX"].items.size(), 5u);
    EXPECT_EQ(json["ColumnX"][4].number, 555);
    EXPECT_EQ(json["OrderRowY"][1].number, 315);
    EXPECT_EQ(json["PcxResult"].number, -1);
  });
}

TEST(StateLog, ConstantTablesAreLoggedInFull) {
  RunOnDevice([] {
    const Json json = ParseFields();
    const Json& names = json["CompanyNameLines"];
    ASSERT_EQ(names.items.size(), 4u);
    for (int company = 1; company <= 4; ++company) {
      ASSERT_EQ(names[company - 1].items.size(), 4u);
      for (int line = 1; line <= 4; ++line) {
        EXPECT_EQ(names[company - 1][line - 1].text, GameState::CompanyNameLines[company][line]);
      }
    }
    EXPECT_EQ(names[0][2].text, "America");
    const std::vector<int> text_color = {9, 11, 10, 12, 14};
    const std::vector<int> back_color = {15, 8, 8, 15, 14};
    for (size_t i = 0; i < 5; ++i) {
      EXPECT_EQ(json["TextColor"][i].number, text_color[i]);
      EXPECT_EQ(json["BackColor"][i].number, back_color[i]);
    }
  });
}

TEST(StateLog, DailyFlowRunsFromZeroToTheClampedDay) {
  RunOnDevice([] {
    // The day is held within 0 to 500 and the entries number one more than that: 499 gives 500,
    // while 501 and 32767 both give 501, and -3 counts as day 0 and gives 1.
    const std::vector<std::pair<int, size_t>> cases = {{0, 1},     {1, 2},  {499, 500},  {500, 501},
                                                       {501, 501}, {-3, 1}, {32767, 501}};
    for (const auto& [day, entries] : cases) {
      G.Day = static_cast<int16_t>(day);
      // Marks the last entry, so that a log of full length can be seen to end with the right
      // element.
      G.DailyFlow[500] = 42;
      const Json json = ParseFields();
      ASSERT_EQ(json["DailyFlow"].items.size(), entries) << day;
      // Only a log of 501 entries has an item at index 500.
      if (entries == 501) {
        EXPECT_EQ(json["DailyFlow"][500].number, 42);
      }
    }
  });
}

TEST(StateLog, TextsCarryEveryCp866CharacterAsUtf8) {
  RunOnDevice([] {
    // Control codes, quote and backslash, Cyrillic, box drawing and the full block.
    std::string all;
    // The counter is an int because an 8-bit one would wrap before reaching 256 and the loop would
    // not end. Zero is left out, so the text holds 255 characters.
    for (int c = 1; c < 256; ++c) all += static_cast<char>(c);
    G.TickerText = all;
    const Json json = ParseFields();
    EXPECT_EQ(json["TickerText"].text, Utf8FromCp866(all));
  });
}

}  // namespace
}  // namespace kotir
