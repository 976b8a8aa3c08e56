// The port's own decimal conversions: the shortest digits and plain texts of doubles, held to
// what std::to_chars of GCC's library writes, and the reading of decimal texts, held to the C
// library's correctly rounded strtod.
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "platform/decimal.h"

namespace kotir {
namespace {

std::string Scientific(const DecimalDigits& d) {
  std::string text = d.negative ? "-" : "";
  text += d.digits[0];
  if (d.count > 1) {
    text += '.';
    text += d.text().substr(1);
  }
  const std::string magnitude = std::to_string(std::abs(d.exponent));
  return text + (d.exponent < 0 ? "e-" : "e+") + (magnitude.size() < 2 ? "0" : "") + magnitude;
}

// The doubles whose texts are hardest to get right: ties, powers of two with a closer double
// below, the ends of the normal and subnormal ranges, whole numbers past 2^53, and the points
// where the fixed and the scientific forms change places. The expected texts are those that
// std::to_chars of libstdc++ 12 writes.
TEST(Decimal, TextsAreThoseOfToCharsForTheHardCases) {
  struct Case {
    double value;
    const char* plain;
    const char* scientific;
  } cases[] = {
      {0, "0", "0e+00"},
      {-0.0, "-0", "-0e+00"},
      {5000, "5000", "5e+03"},
      {0.1, "0.1", "1e-01"},
      {1.0 / 3, "0.3333333333333333", "3.333333333333333e-01"},
      {2.0 / 3, "0.6666666666666666", "6.666666666666666e-01"},
      {1e23, "1e+23", "1e+23"},
      {9007199254740993.0, "9007199254740992", "9.007199254740992e+15"},
      {1.2345678901234568e+20, "123456789012345683968", "1.2345678901234568e+20"},
      {123456.5, "123456.5", "1.234565e+05"},
      {0.0001, "1e-04", "1e-04"},
      {0.001, "0.001", "1e-03"},
      {1e-5, "1e-05", "1e-05"},
      {5e-324, "5e-324", "5e-324"},
      {1e-323, "1e-323", "1e-323"},
      {2.2250738585072014e-308, "2.2250738585072014e-308", "2.2250738585072014e-308"},
      {2.2250738585072009e-308, "2.225073858507201e-308", "2.225073858507201e-308"},
      {1.7976931348623157e+308, "1.7976931348623157e+308", "1.7976931348623157e+308"},
      {std::ldexp(1.0, 60), "1152921504606846976", "1.152921504606847e+18"},
      {std::ldexp(1.0, 64), "18446744073709551616", "1.8446744073709552e+19"},
      {std::ldexp(1.0, 70), "1180591620717411303424", "1.1805916207174113e+21"},
      {std::ldexp(1.0, -1021), "4.450147717014403e-308", "4.450147717014403e-308"},
      {std::ldexp(1.0, 1023), "8.98846567431158e+307", "8.98846567431158e+307"},
      {std::ldexp(1.0, -20), "9.5367431640625e-07", "9.5367431640625e-07"},
      {1e21, "1e+21", "1e+21"},
      {1e22, "1e+22", "1e+22"},
      {0.3, "0.3", "3e-01"},
      {0.1 + 0.2, "0.30000000000000004", "3.0000000000000004e-01"},
      {100, "100", "1e+02"},
      {1e15, "1e+15", "1e+15"},
      {1e16, "1e+16", "1e+16"},
      {5e15, "5e+15", "5e+15"},
      {18014398509481984.0, "18014398509481984", "1.8014398509481984e+16"},
      {123456789012345678.0, "123456789012345680", "1.2345678901234568e+17"},
      {4.35, "4.35", "4.35e+00"},
      {2.5, "2.5", "2.5e+00"},
      {-1.5, "-1.5", "-1.5e+00"},
      {1.5e300, "1.5e+300", "1.5e+300"},
      {-123.456, "-123.456", "-1.23456e+02"},
      {0.000123, "0.000123", "1.23e-04"},
      {1e-7, "1e-07", "1e-07"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShortestText(c.value), c.plain) << c.plain;
    EXPECT_EQ(Scientific(ShortestDigits(c.value)), c.scientific) << c.plain;
  }
  EXPECT_EQ(ShortestText(std::numeric_limits<double>::infinity()), "inf");
  EXPECT_EQ(ShortestText(-std::numeric_limits<double>::infinity()), "-inf");
  EXPECT_EQ(ShortestText(std::numeric_limits<double>::quiet_NaN()), "nan");
}

// Every double: its text reads back as itself, and no text with a digit fewer does.
TEST(Decimal, ShortestDigitsReadBackAndCannotBeShorter) {
  std::mt19937_64 random(866);  // the raw engine's output is the same on every library
  auto read = [](const std::string& text) { return std::strtod(text.c_str(), nullptr); };
  for (int i = 0; i < 3000; ++i) {
    // Random bit patterns cover every exponent; the whole numbers and cents a game shows
    // take the other paths.
    const uint64_t bits = random();
    double value = 0;
    if (i % 3 == 0) {
      value = static_cast<double>(bits % 100'000'000) / 100;
    } else if (i % 3 == 1) {
      value = static_cast<double>(bits >> (bits % 64));
    } else {
      std::memcpy(&value, &bits, sizeof value);
      if (!std::isfinite(value)) continue;
    }
    const DecimalDigits d = ShortestDigits(value);
    const std::string text = Scientific(d);
    ASSERT_EQ(read(text), value) << text;
    ASSERT_EQ(ReadDecimal(text), value) << text;
    ASSERT_EQ(ReadDecimal(ShortestText(value)), value) << ShortestText(value);
    ASSERT_TRUE(d.digits[0] != '0' || value == 0) << text;
    if (d.count == 1) continue;
    ASSERT_NE(d.digits[d.count - 1], '0') << text;
    // The two texts of one digit fewer on either side of these digits.
    DecimalDigits shorter = d;
    shorter.count = d.count - 1;
    const std::string below = Scientific(shorter);
    int at = shorter.count - 1;
    while (at >= 0 && shorter.digits[at] == '9') shorter.digits[at--] = '0';
    if (at >= 0) {
      ++shorter.digits[at];
    } else {
      shorter.digits[0] = '1';
      ++shorter.exponent;
    }
    const std::string above = Scientific(shorter);
    ASSERT_NE(read(below), value) << text << " as " << below;
    ASSERT_NE(read(above), value) << text << " as " << above;
  }
}

TEST(Decimal, ReadingRoundsAsStrtodDoes) {
  std::mt19937_64 random(1990);
  for (int i = 0; i < 3000; ++i) {
    // Up to 25 digits with a point somewhere, and exponents that reach past both ends.
    std::string text = random() % 4 == 0 ? "-" : "";
    const int digits = 1 + static_cast<int>(random() % 25);
    const int point = static_cast<int>(random() % (digits + 1));
    for (int k = 0; k < digits; ++k) {
      if (k == point) text += '.';
      text += static_cast<char>('0' + random() % 10);
    }
    if (random() % 3 != 0) {
      text += 'e';
      text += std::to_string(static_cast<int>(random() % 700) - 350);
    }
    errno = 0;
    const double expected = std::strtod(text.c_str(), nullptr);
    const std::optional<double> read = ReadDecimal(text);
    const bool out_of_range = std::isinf(expected) || (expected == 0 && errno == ERANGE);
    if (out_of_range) {
      EXPECT_FALSE(read.has_value()) << text;
    } else {
      ASSERT_TRUE(read.has_value()) << text;
      EXPECT_EQ(*read, expected) << text;
      EXPECT_EQ(std::signbit(*read), std::signbit(expected)) << text;
    }
  }
}

TEST(Decimal, ReadingTakesOnlyAWholeDecimalNumber) {
  struct Case {
    const char* text;
    std::optional<double> value;
  } cases[] = {
      {"007", 7},
      {".5", 0.5},
      {"5.", 5},
      {"00020.0", 20},
      {"1E+5", 1e5},
      {"-.5e-3", -0.0005},
      {"0e999999999999", 0},
      {"1.7976931348623158e308", 1.7976931348623157e308},  // rounds down to the largest
      {"2.4703282292062328e-324", 5e-324},                 // just above half the smallest
      {"", std::nullopt},
      {"-", std::nullopt},
      {".", std::nullopt},
      {"1e", std::nullopt},
      {"1e+", std::nullopt},
      {"+1", std::nullopt},
      {" 1", std::nullopt},
      {"1 ", std::nullopt},
      {"1..2", std::nullopt},
      {"1.2.", std::nullopt},
      {"0x1p3", std::nullopt},
      {"inf", std::nullopt},
      {"nan", std::nullopt},
      {"1.7976931348623159e308", std::nullopt},  // past the largest
      {"1e400", std::nullopt},
      {"2.4703282292062327e-324", std::nullopt},  // below half the smallest, so 0
      {"1e-400", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadDecimal(c.text), c.value) << '"' << c.text << '"';
  const std::optional<double> negative_zero = ReadDecimal("-0");
  ASSERT_TRUE(negative_zero.has_value());
  EXPECT_TRUE(*negative_zero == 0 && std::signbit(*negative_zero));
}

TEST(Decimal, ReadingDecidesATieByDigitsFarBeyondTheKeptOnes) {
  // 1 + 2^-53, exactly half way between 1 and the double above it: the tie goes to 1.
  const std::string half_way = "1.00000000000000011102230246251565404236316680908203125";
  EXPECT_EQ(ReadDecimal(half_way), 1.0);
  // A 1 after a thousand more zeros tips it up; zeros alone do not.
  EXPECT_EQ(ReadDecimal(half_way + std::string(1000, '0') + "1"), 1.0 + 0x1p-52);
  EXPECT_EQ(ReadDecimal(half_way + std::string(1000, '0')), 1.0);
  // The same with the digits before the point, past the digits kept.
  EXPECT_EQ(ReadDecimal("9007199254740993" + std::string(900, '0') + "e-900"), 9007199254740992.0);
  EXPECT_EQ(ReadDecimal("9007199254740993" + std::string(900, '0') + "1e-901"), 9007199254740994.0);
}

}  // namespace
}  // namespace kotir
