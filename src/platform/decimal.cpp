// Exact conversions between doubles and decimal texts. The shortest digits come from the
// free-format digit generation of Steele and White as refined by Burger and Dybvig, on exact
// integers; reading scales the decimal's integer to a 64-bit quotient and rounds that once.
#include "platform/decimal.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace kotir {

namespace {

constexpr uint32_t kPow10[] = {1,      10,      100,      1000,      10000,
                               100000, 1000000, 10000000, 100000000, 1000000000};

// An unsigned integer of up to kWords 32-bit words, the lowest first. The largest needed is
// a text of kMaxDigits significant digits read at 10^-1125: about 3800 bits.
class BigNumber {
 public:
  static constexpr int kWords = 128;

  BigNumber() = default;
  explicit BigNumber(uint64_t value) {
    for (; value != 0; value >>= 32) Push(static_cast<uint32_t>(value));
  }

  bool IsZero() const { return size_ == 0; }
  int BitLength() const {
    return size_ == 0 ? 0 : 32 * (size_ - 1) + static_cast<int>(std::bit_width(words_[size_ - 1]));
  }

  void Multiply(uint32_t factor) {
    uint64_t carry = 0;
    for (int i = 0; i < size_; ++i) {
      const uint64_t product = uint64_t{words_[i]} * factor + carry;
      words_[i] = static_cast<uint32_t>(product);
      carry = product >> 32;
    }
    if (carry != 0) Push(static_cast<uint32_t>(carry));
  }
  void Add(uint32_t addend) {
    uint64_t carry = addend;
    for (int i = 0; i < size_ && carry != 0; ++i) {
      carry += words_[i];
      words_[i] = static_cast<uint32_t>(carry);
      carry >>= 32;
    }
    if (carry != 0) Push(static_cast<uint32_t>(carry));
  }
  void MultiplyPow10(int64_t n) {
    for (; n >= 9; n -= 9) Multiply(kPow10[9]);
    if (n > 0) Multiply(kPow10[n]);
  }

  void ShiftLeft(int bits) {
    if (size_ == 0 || bits == 0) return;
    const int words = bits / 32, rest = bits % 32;
    const int old_size = size_;
    Reserve(old_size + words + 1);
    words_[old_size + words] = 0;
    // From the top down, so that no word is overwritten before it is read.
    for (int i = old_size - 1; i >= 0; --i) {
      const uint32_t word = words_[i];
      if (rest != 0) {
        words_[i + words + 1] |= word >> (32 - rest);
        words_[i + words] = word << rest;
      } else {
        words_[i + words] = word;
      }
    }
    std::fill_n(words_.begin(), words, 0);
    size_ = old_size + words + 1;
    Trim();
  }
  void ShiftRightOne() {
    for (int i = 0; i < size_; ++i) {
      const uint32_t above = i + 1 < size_ ? words_[i + 1] : 0;
      words_[i] = (words_[i] >> 1) | (above << 31);
    }
    Trim();
  }

  // *this = a + b
  void AssignSum(const BigNumber& a, const BigNumber& b) {
    const int size = std::max(a.size_, b.size_);
    uint64_t carry = 0;
    for (int i = 0; i < size; ++i) {
      carry += uint64_t{i < a.size_ ? a.words_[i] : 0} + (i < b.size_ ? b.words_[i] : 0);
      words_[i] = static_cast<uint32_t>(carry);
      carry >>= 32;
    }
    size_ = size;
    if (carry != 0) Push(static_cast<uint32_t>(carry));
  }
  // *this -= other, where other <= *this.
  void Subtract(const BigNumber& other) {
    int64_t borrow = 0;
    for (int i = 0; i < size_; ++i) {
      int64_t difference = int64_t{words_[i]} - borrow - (i < other.size_ ? other.words_[i] : 0);
      borrow = difference < 0 ? 1 : 0;
      if (difference < 0) difference += int64_t{1} << 32;
      words_[i] = static_cast<uint32_t>(difference);
    }
    Trim();
  }
  // *this /= divisor; returns the remainder.
  uint32_t DivideSmall(uint32_t divisor) {
    uint64_t remainder = 0;
    for (int i = size_ - 1; i >= 0; --i) {
      const uint64_t part = (remainder << 32) | words_[i];
      words_[i] = static_cast<uint32_t>(part / divisor);
      remainder = part % divisor;
    }
    Trim();
    return static_cast<uint32_t>(remainder);
  }

  friend int Compare(const BigNumber& a, const BigNumber& b) {
    if (a.size_ != b.size_) return a.size_ < b.size_ ? -1 : 1;
    for (int i = a.size_ - 1; i >= 0; --i) {
      if (a.words_[i] != b.words_[i]) return a.words_[i] < b.words_[i] ? -1 : 1;
    }
    return 0;
  }

 private:
  // The callers' bounds keep every number far below kWords; this guards them.
  void Reserve(int size) {
    if (size > kWords) throw std::length_error("decimal conversion beyond its bounds");
  }
  void Push(uint32_t word) {
    Reserve(size_ + 1);
    words_[size_++] = word;
  }
  void Trim() {
    while (size_ > 0 && words_[size_ - 1] == 0) --size_;
  }

  std::array<uint32_t, kWords> words_{};
  int size_ = 0;
};

struct Binary {
  uint64_t mantissa;    // with the hidden bit of normal numbers
  int exponent;         // value = mantissa * 2^exponent
  bool lower_gap_half;  // a power of two above the smallest normal: the double below is closer
};

Binary Decompose(double value) {
  // Copied rather than std::bit_cast, which emscripten 3.1.6's C++ library lacks.
  uint64_t bits = 0;
  static_assert(sizeof bits == sizeof value);
  std::memcpy(&bits, &value, sizeof bits);
  const auto biased = static_cast<int>((bits >> 52) & 0x7FF);
  const uint64_t fraction = bits & ((uint64_t{1} << 52) - 1);
  if (biased == 0) return {fraction, -1074, false};
  return {fraction | (uint64_t{1} << 52), biased - 1075, fraction == 0 && biased > 1};
}

// Appends digit by digit; a final digit of 10 carries into the ones before it.
void FinishDigits(DecimalDigits& out, int last_digit) {
  int i = out.count;
  out.digits[out.count++] = static_cast<char>('0' + last_digit);
  while (out.digits[i] > '9') {
    out.digits[i] = '0';
    if (i == 0) {
      out.digits[0] = '1';
      ++out.exponent;
      break;
    }
    ++out.digits[--i];
  }
  while (out.count > 1 && out.digits[out.count - 1] == '0') --out.count;
}

// Burger and Dybvig's free-format algorithm: r / s is the value, m_plus / s and m_minus / s
// half the distances to the doubles above and below. Digits are generated until the prefix
// lies within half a gap, which makes it the shortest text that reads back; the last digit
// then goes to whichever of its two candidates is nearer.
void GenerateShortest(const Binary& b, DecimalDigits& out) {
  const bool even = (b.mantissa & 1) == 0;  // a text exactly half way reads as this double
  BigNumber r(b.mantissa), s(1), m_plus(1), m_minus(1);
  const int lower_shift = b.lower_gap_half ? 1 : 0;
  if (b.exponent >= 0) {
    r.ShiftLeft(b.exponent + 1 + lower_shift);
    s.ShiftLeft(1 + lower_shift);
    m_plus.ShiftLeft(b.exponent + lower_shift);
    m_minus.ShiftLeft(b.exponent);
  } else {
    r.ShiftLeft(1 + lower_shift);
    s.ShiftLeft(1 - b.exponent + lower_shift);
    m_plus.ShiftLeft(lower_shift);
  }

  // k, the power of ten just above the value's upper bound, from the binary exponent and then
  // exact; 78913 / 2^18 is just below log10(2).
  const int log2_floor = b.exponent + static_cast<int>(std::bit_width(b.mantissa)) - 1;
  int k = static_cast<int>((int64_t{log2_floor} * 78913) >> 18) + 1;
  if (k >= 0) {
    s.MultiplyPow10(k);
  } else {
    r.MultiplyPow10(-k);
    m_plus.MultiplyPow10(-k);
    m_minus.MultiplyPow10(-k);
  }
  BigNumber high;
  auto high_reaches = [&](const BigNumber& bound) {
    const int c = Compare(high, bound);
    return even ? c >= 0 : c > 0;
  };
  for (;;) {
    high.AssignSum(r, m_plus);
    if (!high_reaches(s)) break;
    s.Multiply(10);
    ++k;
  }
  for (;;) {
    high.AssignSum(r, m_plus);
    high.Multiply(10);
    if (high_reaches(s)) break;
    r.Multiply(10);
    m_plus.Multiply(10);
    m_minus.Multiply(10);
    --k;
  }
  out.exponent = k - 1;

  for (;;) {
    r.Multiply(10);
    m_plus.Multiply(10);
    m_minus.Multiply(10);
    int digit = 0;
    while (Compare(r, s) >= 0) {
      r.Subtract(s);
      ++digit;
    }
    const int low_c = Compare(r, m_minus);
    const bool low_done = even ? low_c <= 0 : low_c < 0;
    high.AssignSum(r, m_plus);
    const bool high_done = high_reaches(s);
    if (!low_done && !high_done && out.count + 1 < static_cast<int>(out.digits.size())) {
      out.digits[out.count++] = static_cast<char>('0' + digit);
      continue;
    }
    if (low_done && high_done) {
      high.AssignSum(r, r);
      const int c = Compare(high, s);
      if (c > 0 || (c == 0 && digit % 2 != 0)) ++digit;
    } else if (high_done) {
      ++digit;
    }
    FinishDigits(out, digit);
    return;
  }
}

// A whole number below 2^53 is its own shortest text: any text with fewer digits is a
// different whole number, a whole unit or more away, and the gap to the next double is 1 at
// most.
bool WholeDigits(const Binary& b, DecimalDigits& out) {
  if (b.exponent > 0 || b.exponent < -52) return false;
  const int fraction_bits = -b.exponent;
  if ((b.mantissa & ((uint64_t{1} << fraction_bits) - 1)) != 0) return false;
  uint64_t whole = b.mantissa >> fraction_bits;
  std::array<char, 20> reversed{};
  int length = 0;
  for (; whole != 0; whole /= 10) reversed[length++] = static_cast<char>('0' + whole % 10);
  out.exponent = length - 1;
  int first_kept = 0;
  while (reversed[first_kept] == '0') ++first_kept;
  for (int i = length - 1; i >= first_kept; --i) out.digits[out.count++] = reversed[i];
  return true;
}

// The exact digits of a whole double of any size, 1 or more.
std::string WholeNumberText(const Binary& b) {
  BigNumber n(b.mantissa);
  if (b.exponent >= 0) {
    n.ShiftLeft(b.exponent);
  } else {
    for (int i = 0; i < -b.exponent; ++i) n.ShiftRightOne();
  }
  std::string reversed;
  while (!n.IsZero()) {
    uint32_t part = n.DivideSmall(kPow10[9]);
    for (int i = 0; i < 9 && (part != 0 || !n.IsZero()); ++i, part /= 10) {
      reversed += static_cast<char>('0' + part % 10);
    }
  }
  return {reversed.rbegin(), reversed.rend()};
}

constexpr double kExactPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                  1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                  1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Digits kept of a text read; more cannot change the rounding once the rest is known to be
// zero or not (a double is told apart in at most 767 significant digits).
constexpr int kMaxDigits = 800;

// digits * 10^scale, rounded once to the nearest double; nothing beyond the largest double or
// for a value that rounds to 0.
std::optional<double> RoundQuotient(std::string_view digits, int64_t scale) {
  BigNumber n, m(1);
  for (size_t at = 0; at < digits.size(); at += 9) {
    const size_t length = std::min<size_t>(9, digits.size() - at);
    uint32_t part = 0;
    for (size_t i = 0; i < length; ++i)
      part = part * 10 + static_cast<uint32_t>(digits[at + i] - '0');
    n.Multiply(kPow10[length]);
    n.Add(part);
  }
  if (scale >= 0) {
    n.MultiplyPow10(scale);
  } else {
    m.MultiplyPow10(-scale);
  }
  // value = (n / m) * 2^-shift, with the quotient in (2^62, 2^64).
  const int shift = 63 + m.BitLength() - n.BitLength();
  if (shift >= 0) {
    n.ShiftLeft(shift);
  } else {
    m.ShiftLeft(-shift);
  }
  uint64_t quotient = 0;
  m.ShiftLeft(63);
  for (int bit = 63; bit >= 0; --bit) {
    if (Compare(n, m) >= 0) {
      n.Subtract(m);
      quotient |= uint64_t{1} << bit;
    }
    if (bit > 0) m.ShiftRightOne();
  }
  const bool sticky = !n.IsZero();

  // Keep 53 bits, or fewer where the result is below the smallest normal double.
  const auto quotient_bits = static_cast<int>(std::bit_width(quotient));
  const int lead_exponent = quotient_bits - 1 - shift;
  if (lead_exponent > 1023) return std::nullopt;
  int dropped = quotient_bits - 53;
  if (lead_exponent < -1022) dropped += -1022 - lead_exponent;
  if (dropped > 64) return std::nullopt;
  const uint64_t half = uint64_t{1} << (dropped - 1);
  uint64_t mantissa = dropped == 64 ? 0 : quotient >> dropped;
  const uint64_t rest = dropped == 64 ? quotient : quotient & ((uint64_t{1} << dropped) - 1);
  if (rest > half || (rest == half && (sticky || (mantissa & 1) != 0))) ++mantissa;
  if (mantissa == 0) return std::nullopt;
  const double result = std::ldexp(static_cast<double>(mantissa), dropped - shift);
  if (std::isinf(result)) return std::nullopt;
  return result;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

DecimalDigits ShortestDigits(double value) {
  DecimalDigits out;
  out.negative = std::signbit(value);
  if (value == 0) {
    out.digits[0] = '0';
    out.count = 1;
    return out;
  }
  const Binary b = Decompose(value);
  if (!WholeDigits(b, out)) GenerateShortest(b, out);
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
        text += WholeNumberText(Decompose(std::fabs(value)));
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

std::optional<double> ReadDecimal(std::string_view text) {
  size_t pos = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (negative) ++pos;

  // The value is digits * 10^scale, the digits without their leading zeros.
  std::array<char, kMaxDigits + 1> kept{};
  int count = 0;
  int64_t scale = 0;
  bool any_digit = false, point = false, dropped_nonzero = false;
  for (; pos < text.size(); ++pos) {
    const char c = text[pos];
    if (c == '.') {
      if (point) return std::nullopt;
      point = true;
      continue;
    }
    if (!IsDigit(c)) break;
    any_digit = true;
    if (count == 0 && c == '0') {
      if (point) --scale;
    } else if (count < kMaxDigits) {
      kept[count++] = c;
      if (point) --scale;
    } else {
      dropped_nonzero = dropped_nonzero || c != '0';
      if (!point) ++scale;
    }
  }
  if (!any_digit) return std::nullopt;
  if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
    ++pos;
    bool exponent_negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
      exponent_negative = text[pos] == '-';
      ++pos;
    }
    if (pos == text.size() || !IsDigit(text[pos])) return std::nullopt;
    // Past any exponent a double can have, the size stops growing, and cannot overflow.
    int64_t exponent = 0;
    for (; pos < text.size() && IsDigit(text[pos]); ++pos) {
      exponent = std::min<int64_t>(exponent * 10 + (text[pos] - '0'), 1'000'000'000);
    }
    scale += exponent_negative ? -exponent : exponent;
  }
  if (pos != text.size()) return std::nullopt;
  const double sign = negative ? -1.0 : 1.0;
  if (count == 0) return sign * 0.0;
  // Digits dropped that were not all zeros make the value a little more than the kept ones.
  if (dropped_nonzero) {
    kept[count++] = '1';
    --scale;
  }

  const int64_t lead = count + scale - 1;  // the power of ten of the first digit
  if (lead > 308 || lead < -325) {
    // Beyond the largest double, or below half the smallest: out of range.
    return std::nullopt;
  }
  if (count <= 15 && scale >= -22 && scale <= 22) {
    // Both the digits and the power of ten are exact doubles, so one operation rounds once.
    uint64_t whole = 0;
    for (int i = 0; i < count; ++i) whole = whole * 10 + static_cast<uint64_t>(kept[i] - '0');
    const auto v = static_cast<double>(whole);
    return sign * (scale < 0 ? v / kExactPow10[-scale] : v * kExactPow10[scale]);
  }
  const std::optional<double> magnitude =
      RoundQuotient(std::string_view(kept.data(), static_cast<size_t>(count)), scale);
  if (!magnitude) return std::nullopt;
  return sign * *magnitude;
}

}  // namespace kotir
