// The number texts of the trading screen: the text operations and the six display formats.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "screen/formats.h"
#include "screen/texts.h"

namespace kotir {
namespace {

// A width of 0 asks for no padding; text is the whole result, leading spaces included.
struct RealCase {
  double v;
  int width, decimals;
  const char* text;
};

TEST(FormatReal, RoundsOnTheDecimalDigitsWithHalvesAwayFromZero) {
  // The minus follows the value before rounding: -0.3 gives "-0", while negative zero, which is
  // not less than zero, gives "0.0". The cut to 11 characters comes last and drops the right end:
  // -7 at width 12 is ten spaces and "-7", and loses its 7.
  const RealCase cases[] = {
      {2.5, 0, 0, "3"},
      {-2.5, 0, 0, "-3"},
      {0.05, 0, 1, "0.1"},
      {0.15, 0, 1, "0.2"},  // the nearest double is just below 0.15
      {1.45, 0, 1, "1.5"},
      {0.45, 0, 0, "0"},
      {0.5, 0, 0, "1"},
      {9.995, 0, 2, "10.00"},
      {99.96, 0, 1, "100.0"},
      {-0.3, 0, 0, "-0"},
      {-0.04, 0, 1, "-0.0"},
      {0.001, 0, 2, "0.00"},
      {1e-7, 0, 1, "0.0"},
      {0, 0, 1, "0.0"},
      {123456789, 0, 0, "123456789"},
      {1.5, 6, 2, "  1.50"},
      {-12.5, 7, 1, "  -12.5"},
      {1234567, 3, 0, "1234567"},   // longer than the width keeps every character
      {1e20, 0, 0, "10000000000"},  // cut to 11
      // Whole numbers are written straight from their digits below 10^15: both sides alike.
      {999999999999999, 0, 0, "99999999999"},
      {1e15, 0, 0, "10000000000"},
      {-0.0, 0, 1, "0.0"},
      {7, 0, 12, "7.000000000"},
      {-7, 12, 0, "          -"},  // padded to 12, then cut
  };
  for (const RealCase& c : cases) {
    EXPECT_EQ(FormatReal(c.v, c.width, c.decimals).str(), c.text)
        << c.v << " width " << c.width << " decimals " << c.decimals;
  }
}

TEST(TextOperations, IntZeroFillAndDotGroup) {
  EXPECT_EQ(FormatInt(7, 3).str(), "  7");
  EXPECT_EQ(FormatInt(-5, 3).str(), " -5");
  // The width is a minimum: a longer number keeps all its digits.
  EXPECT_EQ(FormatInt(1234, 3).str(), "1234");
  EXPECT_EQ(FormatInt(0, 0).str(), "0");

  EXPECT_EQ(ZeroFill(NumberText("  7")).str(), "007");
  // Only spaces are replaced, so the zeros land in front of the minus sign.
  EXPECT_EQ(ZeroFill(NumberText(" -5")).str(), "0-5");
  // The last character is never changed.
  EXPECT_EQ(ZeroFill(NumberText("1  ")).str(), "10 ");
  // The only character is also the last one, so it stays a space.
  EXPECT_EQ(ZeroFill(NumberText(" ")).str(), " ");
  EXPECT_EQ(ZeroFill(NumberText("")).str(), "");

  // The number is the position the dot takes, counted from 1: at 4 it follows three characters.
  // The second dot goes to 8 because the first has already moved the text along by one.
  EXPECT_EQ(DotGroup(NumberText("000039"), 4).str(), "000.039");
  EXPECT_EQ(DotGroup(NumberText("000.005000"), 8).str(), "000.005.000");
  // Eleven digits and a dot make twelve characters, so the final 1 is cut off.
  EXPECT_EQ(DotGroup(NumberText("12345678901"), 4).str(), "123.4567890");
}

// One signature for every format lets a single table hold them all.
struct FormatCase {
  const char* format;
  NumberText (*make)(double);
  double v;
  const char* text;
};

// Adapts DayText to that signature; the cast drops any fraction, so the day cases use whole
// numbers.
NumberText Day(double v) { return DayText(static_cast<long>(v)); }

TEST(DisplayFormats, EveryExampleOfTheScreen) {
  // The odd texts agree with padding, zero filling and then dotting at fixed positions. -123 at
  // width 9 becomes "00000-123", then "000.00-123", then "000.00-.123". 1234567 outgrows the six
  // places of a sum, so its only dot stands after the third digit, and 1234567890 loses its last
  // digit to the cut at 11.
  const FormatCase cases[] = {
      {"Day", Day, 0, "000"},
      {"Day", Day, 7, "007"},
      {"Day", Day, 499, "499"},
      {"Price", PriceText, 39, "000.039"},
      {"Price", PriceText, 165, "000.165"},
      {"Percent", PercentText, 3, "  3%"},
      {"Percent", PercentText, -3, " -3%"},
      {"Percent", PercentText, -67, "-67%"},
      {"Percent", PercentText, 0.4, "  0%"},
      {"Quantity", QuantityText, 0, "00000.0"},
      {"Quantity", QuantityText, 12.5, "00012.5"},
      {"Quantity", QuantityText, 1.25, "00001.3"},
      {"Quantity", QuantityText, -5, "000-5.0"},
      {"Quantity", QuantityText, 9999999, "9999999.0"},
      {"Sum", SumText, 82.5, "000.083"},
      {"Sum", SumText, 1950, "001.950"},
      {"Sum", SumText, 1234567, "123.4567"},
      {"Money", MoneyText, 0, "000.000.000"},
      {"Money", MoneyText, 5000, "000.005.000"},
      {"Money", MoneyText, 123456789, "123.456.789"},
      {"Money", MoneyText, 1234567890, "123.456.789"},
      {"Money", MoneyText, -123, "000.00-.123"},
      {"Money", MoneyText, -123456, "00-.123.456"},
      {"Money", MoneyText, -0.3, "000.000.0-0"},
  };
  for (const FormatCase& c : cases) {
    EXPECT_EQ(c.make(c.v).str(), c.text) << c.format << "Text(" << c.v << ")";
  }
}

// What the displays draw of the texts above: the Russian screens keep the original's texts
// byte for byte; the English ones part the groups with "," and say a loss with a leading minus.
TEST(ShownNumbers, FollowTheRunsLanguage) {
  struct Case {
    double v;
    const char* russian_money;
    const char* english_money;
    const char* russian_amount;
    const char* english_amount;
  };
  const Case cases[] = {
      {0, "000.000.000", "000,000,000", "     0$", "     $0"},
      {5000, "000.005.000", "000,005,000", "  5000$", "  $5000"},
      {123456789, "123.456.789", "123,456,789", "123456789$", "$123456789"},
      {-640, "000.00-.640", "-00,000,640", "  -640$", "   $640"},
      {-15000, "000.-15.000", "-00,015,000", "-15000$", " $15000"},
      {-12345678, "-12.345.678", "-12,345,678", "-12345678$", "$12345678"},
      {-0.3, "000.000.0-0", "000,000,000", "    -0$", "     $0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.v);
    UseLanguage(Language::kRussian);
    EXPECT_EQ(ShownMoney(c.v), c.russian_money);
    EXPECT_EQ(ResultsAmount(c.v), c.russian_amount);
    UseLanguage(Language::kEnglish);
    EXPECT_EQ(ShownMoney(c.v), c.english_money);
    EXPECT_EQ(ResultsAmount(c.v), c.english_amount);
  }
  // A price and a quantity: only group marks change, never a decimal point.
  UseLanguage(Language::kRussian);
  EXPECT_EQ(ShownGroups(PriceText(39)), "000.039");
  UseLanguage(Language::kEnglish);
  EXPECT_EQ(ShownGroups(PriceText(39)), "000,039");
  EXPECT_EQ(ShownGroups(SumText(1950)), "001,950");
  EXPECT_EQ(QuantityText(12.5).str(), "00012.5");
  UseLanguage(kDefaultLanguage);
}

// The displays remember the texts they made by their number: whatever comes before, a text is
// the one its steps make afresh, for each display its own, with more numbers than it keeps.
TEST(DisplayFormats, ARememberedTextIsTheOneMadeAfresh) {
  std::mt19937 random(17);
  std::vector<double> numbers = {0.0, -0.0, 1.0, 2.0, 0.5, 39, 43.9, 99999.9, -640, 1e7, 5000};
  for (int i = 0; i < 400; ++i) {
    numbers.push_back(static_cast<int>(random() % 20000) / (random() % 2 == 0 ? 1.0 : 10.0));
  }
  const struct {
    const char* name;
    NumberText (*made)(double);
    NumberText (*afresh)(double);
  } kDisplays[] = {
      {"price", PriceText, [](double v) { return DotGroup(ZeroFill(FormatReal(v, 6, 0)), 4); }},
      {"percent", PercentText,
       [](double v) { return NumberText(FormatReal(v, 3, 0).str() + "%"); }},
      {"quantity", QuantityText, [](double v) { return ZeroFill(FormatReal(v, 7, 1)); }},
      {"sum", SumText, [](double v) { return DotGroup(ZeroFill(FormatReal(v, 6, 0)), 4); }},
      {"money", MoneyText,
       [](double v) { return DotGroup(DotGroup(ZeroFill(FormatReal(v, 9, 0)), 4), 8); }},
  };
  for (int round = 0; round < 3; ++round) {
    for (size_t i = 0; i < numbers.size(); ++i) {
      const double v = numbers[(i * 7 + round * 13) % numbers.size()];
      for (const auto& display : kDisplays) {
        ASSERT_EQ(display.made(v), std::string_view(display.afresh(v)))
            << display.name << " of " << v << " in round " << round;
      }
    }
  }
}

}  // namespace
}  // namespace kotir
