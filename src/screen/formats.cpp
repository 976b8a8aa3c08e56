// The number texts of the trading screen, built as the original's fixed-size strings were:
// every step that lengthens a text cuts it to 11 characters.
#include "screen/formats.h"

#include <cmath>
#include <string>

#include "platform/decimal.h"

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
  const DecimalDigits shortest = ShortestDigits(a);
  std::string digits(shortest.text());

  // digits * 10^(exponent + 1 - digits.size()): put the point after `int_len` digits.
  int int_len = shortest.exponent + 1;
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
