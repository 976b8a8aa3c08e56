// The number texts of the trading screen, built as the original's fixed-size strings were:
// every step that lengthens a text cuts it to 11 characters.
#include "screen/formats.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "base/text/decimal.h"
#include "screen/texts.h"

namespace kotir {

namespace {

// A number text being built in place, cut to NumberText's length by every step that
// lengthens it, so that a display builds its text without allocating.
class Buffer {
 public:
  static constexpr size_t kMax = NumberText::kMaxLength;

  Buffer() = default;
  explicit Buffer(std::string_view text) { Append(text); }

  std::string_view view() const { return {chars_.data(), size_}; }
  NumberText Text() const { return NumberText(view()); }

  void Append(std::string_view text) {
    const size_t n = std::min(text.size(), kMax - size_);
    std::copy_n(text.begin(), n, chars_.begin() + static_cast<ptrdiff_t>(size_));
    size_ += n;
  }
  void Append(char c) { Append(std::string_view(&c, 1)); }
  void AppendBlanks(size_t count) { Repeat<' '>(count); }
  void AppendZeros(size_t count) { Repeat<'0'>(count); }
  // As BoundedText::Insert: before position `pos` from 1, or at the end when it is shorter.
  void Insert(size_t pos, char c) {
    if (pos < 1) pos = 1;
    if (pos > size_) {
      Append(c);
      return;
    }
    const size_t kept_size = std::min(size_ + 1, kMax);
    std::copy_backward(chars_.begin() + static_cast<ptrdiff_t>(pos - 1),
                       chars_.begin() + static_cast<ptrdiff_t>(kept_size - 1),
                       chars_.begin() + static_cast<ptrdiff_t>(kept_size));
    chars_[pos - 1] = c;
    size_ = kept_size;
  }
  // Blanks before the last character become zeros.
  void ZeroFill() {
    for (size_t i = 0; i + 1 < size_; ++i) {
      if (chars_[i] == ' ') chars_[i] = '0';
    }
  }

 private:
  template <char kChar>
  void Repeat(size_t count) {
    const size_t n = std::min(count, kMax - size_);
    std::fill_n(chars_.begin() + static_cast<ptrdiff_t>(size_), n, kChar);
    size_ += n;
  }

  std::array<char, kMax> chars_{};
  size_t size_ = 0;
};

// `text` padded on the left with blanks to `width`, then cut.
Buffer PadLeft(std::string_view text, int width) {
  Buffer padded;
  if (static_cast<int>(text.size()) < width) padded.AppendBlanks(width - text.size());
  padded.Append(text);
  return padded;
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

struct Layout {
  int width = 0, decimals = 0;
};

Buffer Real(double v, Layout layout) {
  const int width = layout.width, decimals = layout.decimals;
  if (!std::isfinite(v)) return PadLeft(std::isnan(v) ? "NAN" : (v < 0 ? "-INF" : "INF"), width);
  const double a = std::fabs(v);
  if (a < 1e15 && a == std::floor(a) && decimals >= 0) {
    // A whole number, as nearly all the game shows, is its own digits: the same text as the
    // general way below, made without it.
    std::array<char, 16> reversed{};
    size_t count = 0;
    auto whole = static_cast<uint64_t>(a);
    do {
      reversed[count++] = static_cast<char>('0' + whole % 10);
      whole /= 10;
    } while (whole != 0);
    const int64_t length =
        (v < 0 ? 1 : 0) + static_cast<int64_t>(count) + (decimals > 0 ? int64_t{1} + decimals : 0);
    Buffer text;
    if (length < width) text.AppendBlanks(static_cast<size_t>(width - length));
    if (v < 0) text.Append('-');
    while (count > 0) text.Append(reversed[--count]);
    if (decimals > 0) {
      text.Append('.');
      text.AppendZeros(static_cast<size_t>(decimals));
    }
    return text;
  }
  std::string text = FixedDigits(a, decimals);
  if (v < 0) text.insert(0, 1, '-');
  return PadLeft(text, width);
}

Buffer Grouped(Buffer text, int p) {
  text.Insert(static_cast<size_t>(p), '.');  // as NumberText::Insert takes it
  return text;
}

Buffer ZeroFilled(Buffer text) {
  text.ZeroFill();
  return text;
}

enum class Kind { kPrice, kPercent, kQuantity, kSum, kMoney };

// A display's text made once for each number while it keeps its slot: the order table is
// redrawn whole at every commit, its cells mostly with the numbers they had. A table a display
// and a thread, as each thread plays a game of its own; the texts follow from the number alone.
template <Kind kKind, typename Make>
NumberText Remembered(double v, Make make) {
  struct Slot {
    uint64_t bits = 0;
    bool made = false;
    NumberText text;
  };
  constexpr int kSlotBits = 7;
  thread_local std::array<Slot, size_t{1} << kSlotBits> slots;
  uint64_t bits = 0;  // memcpy, as the page's libc++ has no bit_cast
  std::memcpy(&bits, &v, sizeof bits);
  Slot& slot = slots[(bits * 0x9E3779B97F4A7C15u) >> (64 - kSlotBits)];
  if (!slot.made || slot.bits != bits) slot = {bits, true, make()};
  return slot.text;
}

}  // namespace

NumberText FormatReal(double v, int width, int decimals) {
  return Real(v, {.width = width, .decimals = decimals}).Text();
}

NumberText FormatInt(long v, int width) { return PadLeft(std::to_string(v), width).Text(); }

NumberText ZeroFill(const NumberText& text) { return ZeroFilled(Buffer(text)).Text(); }

NumberText DotGroup(const NumberText& text, int p) { return Grouped(Buffer(text), p).Text(); }

NumberText DayText(long day) { return ZeroFill(FormatInt(day, 3)); }

NumberText PriceText(double price) {
  return Remembered<Kind::kPrice>(price, [price] {
    return Grouped(ZeroFilled(Real(price, {.width = 6, .decimals = 0})), 4).Text();
  });
}

NumberText PercentText(double percent) {
  return Remembered<Kind::kPercent>(percent, [percent] {
    Buffer text = Real(percent, {.width = 3, .decimals = 0});
    text.Append("%");
    return text.Text();
  });
}

NumberText QuantityText(double quantity) {
  return Remembered<Kind::kQuantity>(quantity, [quantity] {
    return ZeroFilled(Real(quantity, {.width = 7, .decimals = 1})).Text();
  });
}

NumberText SumText(double sum) {
  return Remembered<Kind::kSum>(
      sum, [sum] { return Grouped(ZeroFilled(Real(sum, {.width = 6, .decimals = 0})), 4).Text(); });
}

NumberText MoneyText(double money) {
  return Remembered<Kind::kMoney>(money, [money] {
    return Grouped(Grouped(ZeroFilled(Real(money, {.width = 9, .decimals = 0})), 4), 8).Text();
  });
}

std::string ShownGroups(std::string_view grouped) {
  std::string shown(grouped);
  if (CurrentLanguage() == Language::kEnglish) std::replace(shown.begin(), shown.end(), '.', ',');
  return shown;
}

std::string ShownMoney(double money) {
  if (CurrentLanguage() != Language::kEnglish || !(money < 0)) return ShownGroups(MoneyText(money));
  std::string shown = ShownGroups(MoneyText(-money));
  // An amount that rounds to nothing is no loss.
  if (shown.find_first_of("123456789") == std::string::npos) return shown;
  if (shown.front() == '0') {
    shown.front() = '-';
  } else {
    shown.insert(0, 1, '-');
  }
  return shown;
}

std::string ResultsAmount(double value) {
  if (CurrentLanguage() != Language::kEnglish) return FormatReal(value, 6, 0).str() + "$";
  std::string amount = "$" + FormatReal(std::fabs(value), 0, 0).str();
  if (amount.size() < 7) amount.insert(0, 7 - amount.size(), ' ');
  return amount;
}

}  // namespace kotir
