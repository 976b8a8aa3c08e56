// The number texts of the trading screen, built as the original's fixed-size strings were:
// every step that lengthens a text cuts it to 11 characters.
#include "screen/formats.h"

#include <charconv>
#include <cmath>
#include <string>

namespace kotir {

namespace {

// Pads on the left with blanks to `width`; NumberText cuts the result.
NumberText PadLeft(std::string text, int width) {
  if (static_cast<int>(text.size()) < width) text.insert(0, width - text.size(), ' ');
  return NumberText(text);
}

// The magnitude `a` (not negative, finite) with `decimals` decimals, rounded on the digits of
// its shortest round-trip text, so that 0.15 rounds up like the decimal number it is written as.
std::string FixedDigits(double a, int decimals) {
  char buffer[64];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, a, std::chars_format::scientific);
  const std::string_view sci(buffer, result.ptr - buffer);
  const size_t e_pos = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, e_pos)) {
    if (c != '.') digits += c;
  }
  int exponent = 0;
  std::string_view exp_text = sci.substr(e_pos + 1);
  if (!exp_text.empty() && exp_text.front() == '+') exp_text.remove_prefix(1);
  std::from_chars(exp_text.data(), exp_text.data() + exp_text.size(), exponent);

  // digits * 10^(exponent + 1 - digits.size()): put the point after `int_len` digits.
  int int_len = exponent + 1;
  if (int_len <= 0) {
    digits.insert(0, 1 - int_len, '0');
    int_len = 1;
  }
  const int wanted = int_len + decimals;
  if (static_cast<int>(digits.size()) < wanted) digits.append(wanted - digits.size(), '0');
  const bool round_up = static_cast<int>(digits.size()) > wanted && digits[wanted] >= '5';
  digits.resize(wanted);
  if (round_up) {
    int i = wanted - 1;
    while (i >= 0 && digits[i] == '9') digits[i--] = '0';
    if (i >= 0) {
      ++digits[i];
    } else {
      digits.insert(0, 1, '1');
      ++int_len;
    }
  }
  // Leading zeros of the integer part go, but one digit stays.
  size_t first = 0;
  while (static_cast<int>(first) < int_len - 1 && digits[first] == '0') ++first;
  std::string text = digits.substr(first, int_len - first);
  if (decimals > 0) {
    text += '.';
    text += digits.substr(int_len);
  }
  return text;
}

}  // namespace

NumberText FormatReal(double v, int width, int decimals) {
  if (!std::isfinite(v)) {
    return PadLeft(std::isnan(v) ? "NAN" : (v < 0 ? "-INF" : "INF"), width);
  }
  std::string text = FixedDigits(std::fabs(v), decimals);
  if (v < 0) text.insert(0, 1, '-');
  return PadLeft(std::move(text), width);
}

NumberText FormatInt(long v, int width) { return PadLeft(std::to_string(v), width); }

NumberText ZeroFill(const NumberText& text) {
  std::string filled = text.str();
  for (size_t i = 0; i + 1 < filled.size(); ++i) {
    if (filled[i] == ' ') filled[i] = '0';
  }
  return NumberText(filled);
}

NumberText DotGroup(const NumberText& text, int p) {
  NumberText grouped = text;
  grouped.Insert(p, '.');
  return grouped;
}

NumberText DayText(long day) { return ZeroFill(FormatInt(day, 3)); }

NumberText PriceText(double price) { return DotGroup(ZeroFill(FormatReal(price, 6, 0)), 4); }

NumberText PercentText(double percent) {
  NumberText text = FormatReal(percent, 3, 0);
  text.Append("%");
  return text;
}

NumberText QuantityText(double quantity) { return ZeroFill(FormatReal(quantity, 7, 1)); }

NumberText SumText(double sum) { return DotGroup(ZeroFill(FormatReal(sum, 6, 0)), 4); }

NumberText MoneyText(double money) {
  return DotGroup(DotGroup(ZeroFill(FormatReal(money, 9, 0)), 4), 8);
}

}  // namespace kotir
