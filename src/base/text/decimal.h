// Decimal texts of doubles with the same digits on every C++ library: the shortest digits that
// read back as the same double, the plain text std::to_chars makes of them, a fixed number of
// decimals as printf writes them, and the correctly rounded reading of a decimal text. Some
// libraries (LLVM's libc++ 14, the browser's) lack the floating-point std::to_chars and
// std::from_chars, so these come from {fmt} and fast_float, which every build has.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace kotir {

// value = d1.d2...dn * 10^exponent, or 0 with the single digit '0'.
struct DecimalDigits {
  std::array<char, 17> digits{};  // '0'..'9'; no leading and no trailing zeros
  int count = 0;
  int exponent = 0;
  bool negative = false;  // the sign bit, also of -0.0

  std::string_view text() const { return {digits.data(), static_cast<size_t>(count)}; }
};

// The fewest significant digits that read back as `value` (finite), and of those the nearest
// to it, a tie going to the even last digit: the digits of std::to_chars's shortest form.
DecimalDigits ShortestDigits(double value);

// `value` as std::to_chars(first, last, value) writes it: the shortest digits in fixed or in
// scientific notation, whichever is shorter (fixed when they tie), a whole number in fixed
// notation with all its digits exact; "inf", "-inf", "nan" and "-nan" for the rest.
std::string ShortestText(double value);

// `value` with `decimals` decimals, correctly rounded (a tie to the even digit), as
// printf("%.*f", decimals, value) writes it.
std::string FixedText(double value, int decimals);

// Reads the whole of `text`: an optional '-', digits with at most one '.' among them (at least
// one digit), an optional exponent ('e' or 'E', an optional sign, digits). Rounded to the
// nearest double, a tie to the even one. Nothing for any other text, and, as std::from_chars
// has it, for a value beyond the largest double or one too small for the smallest but not 0.
std::optional<double> ReadDecimal(std::string_view text);

}  // namespace kotir
