// Decimal texts of doubles from two libraries that give the same digits everywhere: {fmt}'s
// shortest and fixed forms, fast_float's correctly rounded reading. What stays here is the
// choice of notation std::to_chars makes and the range check std::from_chars has. The formats
// are compiled (FMT_COMPILE), so that only the double's formatting is linked: a format read at
// run time would bring every type's into the page.
#include "base/text/decimal.h"

#include <fast_float/fast_float.h>
#include <fmt/compile.h>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace kotir {

DecimalDigits ShortestDigits(double value) {
  DecimalDigits out;
  out.negative = std::signbit(value);
  // {fmt}'s "{}" is the shortest text that reads back, in one of its own notations; the digits
  // and where the point belongs are read out of it.
  std::array<char, 32> text{};
  const auto written =
      fmt::format_to_n(text.data(), text.size(), FMT_COMPILE("{}"), std::fabs(value));
  const std::string_view shown(text.data(), written.size);
  const size_t e = shown.find('e');
  const std::string_view mantissa = shown.substr(0, e);
  int exponent = 0;
  if (e != std::string_view::npos) {
    // "e+16" or "e-05": from_chars takes a '-' but no '+'.
    const size_t from = shown[e + 1] == '+' ? e + 2 : e + 1;
    std::from_chars(shown.data() + from, shown.data() + shown.size(), exponent);
  }
  const size_t point = mantissa.find('.');
  const int whole_digits =
      static_cast<int>(point == std::string_view::npos ? mantissa.size() : point);
  int leading_zeros = 0;
  for (const char c : mantissa) {
    if (c == '.') continue;
    if (out.count == 0 && c == '0') {
      ++leading_zeros;
    } else {
      out.digits[out.count++] = c;
    }
  }
  while (out.count > 1 && out.digits[out.count - 1] == '0') --out.count;
  if (out.count == 0) {
    out.digits[0] = '0';
    out.count = 1;
    return out;
  }
  out.exponent = whole_digits - 1 - leading_zeros + exponent;
  return out;
}

std::string ShortestText(double value) {
  if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  const DecimalDigits d = ShortestDigits(value);
  const int n = d.count, x = d.exponent;
  const int exponent_digits = std::abs(x) >= 100 ? 3 : 2;
  const int scientific_length = n + (n > 1 ? 1 : 0) + 2 + exponent_digits;
  const int fixed_length = x >= 0 ? std::max(n, x + 1) + (n > x + 1 ? 1 : 0) : n + 1 - x;

  std::string text = d.negative ? "-" : "";
  const std::string_view digits = d.text();
  if (fixed_length <= scientific_length) {
    if (x >= 0 && n <= x + 1) {
      // A whole number. Below 10^15 the double is exactly its shortest digits and zeros; past
      // that it is written with all of its own digits, as std::to_chars does.
      if (x < 15) {
        text += digits;
        text.append(x + 1 - n, '0');
      } else {
        text += fmt::format(FMT_COMPILE("{:.0f}"), std::fabs(value));
      }
    } else if (x >= 0) {
      text += digits.substr(0, x + 1);
      text += '.';
      text += digits.substr(x + 1);
    } else {
      text += "0.";
      text.append(-x - 1, '0');
      text += digits;
    }
    return text;
  }
  text += digits[0];
  if (n > 1) {
    text += '.';
    text += digits.substr(1);
  }
  text += x < 0 ? "e-" : "e+";
  const std::string magnitude = std::to_string(std::abs(x));
  if (magnitude.size() < 2) text += '0';
  text += magnitude;
  return text;
}

std::string FixedText(double value, int decimals) {
  return fmt::format(FMT_COMPILE("{:.{}f}"), value, decimals);
}

std::optional<double> ReadDecimal(std::string_view text) {
  const char* const end = text.data() + text.size();
  double value = 0;
  const fast_float::from_chars_result read = fast_float::from_chars(text.data(), end, value);
  // Infinities and NaNs are words, not decimal numbers; a finite text that overflows reads as
  // an infinity too.
  if (read.ec != std::errc() || read.ptr != end || !std::isfinite(value)) return std::nullopt;
  // fast_float rounds a value too small for the smallest double to 0 without a word;
  // std::from_chars calls that out of range.
  if (value == 0) {
    const std::string_view digits = text.substr(0, text.find_first_of("eE"));
    if (digits.find_first_of("123456789") != std::string_view::npos) return std::nullopt;
  }
  return value;
}

}  // namespace kotir
