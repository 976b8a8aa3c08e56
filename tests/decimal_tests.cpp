// The decimal texts of doubles, held to GCC's std::to_chars and std::from_chars (and printf
// for the fixed form) over random doubles of every exponent, subnormals, whole numbers past
// 2^53, the values a game shows, the ends of the ranges and texts beyond them.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "base/text/decimal.h"

namespace kotir {
namespace {

using Limits = std::numeric_limits<double>;

std::string ToChars(double value) {
  char text[400];
  const std::to_chars_result r = std::to_chars(text, text + sizeof text, value);
  return {text, r.ptr};
}

std::string ToCharsScientific(double value) {
  char text[400];
  const std::to_chars_result r =
      std::to_chars(text, text + sizeof text, value, std::chars_format::scientific);
  return {text, r.ptr};
}

std::string ToCharsFixed(double value, int decimals) {
  char text[400];
  const std::to_chars_result r =
      std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
  return {text, r.ptr};
}

// std::from_chars's reading of the whole text, where it gives a finite double.
std::optional<double> FromChars(const std::string& text) {
  double value = 0;
  const std::from_chars_result r = std::from_chars(text.data(), text.data() + text.size(), value);
  if (r.ec != std::errc() || r.ptr != text.data() + text.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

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

double FromBits(uint64_t bits) {
  double value = 0;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// The doubles whose texts are hardest to get right: ties, powers of two with a closer double
// below, the ends of the normal and subnormal ranges and their neighbours, whole numbers past
// 2^53, and the points where the fixed and the scientific forms change places.
std::vector<double> EdgeValues() {
  std::vector<double> values = {0,
                                -0.0,
                                5000,
                                0.1,
                                0.3,
                                0.1 + 0.2,
                                1.0 / 3,
                                2.0 / 3,
                                4.35,
                                2.5,
                                -1.5,
                                123456.5,
                                -123.456,
                                0.000123,
                                9007199254740993.0,
                                18014398509481984.0,
                                123456789012345678.0,
                                1.2345678901234568e+20,
                                1.5e300,
                                Limits::min(),
                                Limits::max(),
                                Limits::denorm_min(),
                                2.2250738585072009e-308,
                                Limits::epsilon()};
  for (int e = -325; e <= 308; ++e) values.push_back(std::pow(10.0, e));
  for (int e = -1074; e <= 1023; e += 7) values.push_back(std::ldexp(1.0, e));
  const size_t fixed = values.size();
  for (size_t i = 0; i < fixed; ++i) {
    for (const double toward : {Limits::infinity(), -Limits::infinity()}) {
      const double next = std::nextafter(values[i], toward);
      if (std::isfinite(next)) values.push_back(next);
    }
  }
  return values;
}

// Random doubles: bit patterns of every exponent, subnormals, whole numbers of any size up to
// 2^64, and the cents and halves a game shows. The raw engine gives the same on every library.
std::vector<double> RandomValues(int count) {
  std::mt19937_64 random(866);
  std::vector<double> values;
  while (static_cast<int>(values.size()) < count) {
    const uint64_t bits = random();
    double value = 0;
    switch (values.size() % 5) {
      case 0:
        value = FromBits(bits);
        break;
      case 1:
        value = FromBits(bits & ((uint64_t{1} << 52) - 1));  // subnormal
        break;
      case 2:
        value = static_cast<double>(bits >> (bits % 64));
        break;
      case 3:
        value = static_cast<double>(bits % 100'000'000) / 100;
        break;
      default:
        value = static_cast<double>(bits % 2'000'000) / 2 - 500'000;
        break;
    }
    if (std::isfinite(value)) values.push_back(value);
  }
  return values;
}

TEST(Decimal, ShortestTextsAreThoseOfToChars) {
  for (const std::vector<double>& values : {EdgeValues(), RandomValues(200'000)}) {
    for (const double value : values) {
      ASSERT_EQ(ShortestText(value), ToChars(value)) << ToCharsScientific(value);
      ASSERT_EQ(Scientific(ShortestDigits(value)), ToCharsScientific(value));
    }
  }
  EXPECT_EQ(ShortestText(Limits::infinity()), "inf");
  EXPECT_EQ(ShortestText(-Limits::infinity()), "-inf");
  EXPECT_EQ(ShortestText(Limits::quiet_NaN()), "nan");
  EXPECT_EQ(ShortestText(-Limits::quiet_NaN()), "-nan");
}

TEST(Decimal, FixedTextsAreThoseOfToCharsAndPrintf) {
  std::vector<double> values = EdgeValues();
  const std::vector<double> random = RandomValues(50'000);
  values.insert(values.end(), random.begin(), random.end());
  // Exact ties at two decimals and beyond, which go to the even digit.
  for (int k = -4000; k <= 4000; ++k) values.push_back(k / 1024.0);
  for (const double value : values) {
    for (const int decimals : {0, 1, 2, 7}) {
      const std::string text = FixedText(value, decimals);
      ASSERT_EQ(text, ToCharsFixed(value, decimals)) << ToChars(value);
      if (decimals == 2 && std::fabs(value) < 1e20) {
        char printed[64];
        std::snprintf(printed, sizeof printed, "%.2f", value);
        ASSERT_EQ(text, printed) << ToChars(value);
      }
    }
  }
}

TEST(Decimal, ShortestTextsReadBack) {
  for (const std::vector<double>& values : {EdgeValues(), RandomValues(50'000)}) {
    for (const double value : values) {
      const std::optional<double> read = ReadDecimal(ShortestText(value));
      ASSERT_TRUE(read.has_value()) << ShortestText(value);
      ASSERT_EQ(*read, value) << ShortestText(value);
      ASSERT_EQ(std::signbit(*read), std::signbit(value)) << ShortestText(value);
    }
  }
}

// Up to `most_digits` digits with a point somewhere and, mostly, an exponent that reaches
// past both ends of the range, so that many texts are out of it.
std::string RandomText(std::mt19937_64& random, int most_digits) {
  std::string text = random() % 4 == 0 ? "-" : "";
  const int digits = 1 + static_cast<int>(random() % most_digits);
  const int point = static_cast<int>(random() % (digits + 2));
  const bool zeros_first = random() % 4 == 0;
  for (int k = 0; k < digits; ++k) {
    if (k == point) text += '.';
    text += zeros_first && k < digits / 2 ? '0' : static_cast<char>('0' + random() % 10);
  }
  if (random() % 4 != 0) {
    text += random() % 2 == 0 ? 'e' : 'E';
    const int exponent = static_cast<int>(random() % 800) - 400;
    if (exponent >= 0 && random() % 2 == 0) text += '+';
    text += std::to_string(exponent);
  }
  return text;
}

TEST(Decimal, ReadingIsThatOfFromCharsOutOfRangeIncluded) {
  std::mt19937_64 random(1990);
  int out_of_range = 0;
  for (int i = 0; i < 200'000; ++i) {
    const std::string text = RandomText(random, i % 50 == 0 ? 900 : 25);
    const std::optional<double> expected = FromChars(text);
    const std::optional<double> read = ReadDecimal(text);
    ASSERT_EQ(read.has_value(), expected.has_value()) << text;
    if (!expected) {
      ++out_of_range;
      continue;
    }
    ASSERT_EQ(*read, *expected) << text;
    ASSERT_EQ(std::signbit(*read), std::signbit(*expected)) << text;
  }
  // The texts do reach past both ends.
  EXPECT_GT(out_of_range, 10'000);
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
      {"0.000e-99999999999999999999", 0},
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
      {"-infinity", std::nullopt},
      {"nan", std::nullopt},
      {"nan(1)", std::nullopt},
      {"1.7976931348623159e308", std::nullopt},  // past the largest
      {"1e400", std::nullopt},
      {"-1e99999999999999999999", std::nullopt},
      {"2.4703282292062327e-324", std::nullopt},  // below half the smallest, so 0
      {"1e-400", std::nullopt},
      {"-0.0001e-99999999999999999999", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadDecimal(c.text), c.value) << '"' << c.text << '"';
    EXPECT_EQ(FromChars(c.text), c.value) << '"' << c.text << "\" (from_chars)";
  }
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
