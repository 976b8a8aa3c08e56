// Escaping outside text for messages and tables.
#include "base/text/printable.h"

#include <cstdint>
#include <optional>

#include "base/formats/utf8.h"

namespace kotir {

namespace {

constexpr std::string_view kHexDigits = "0123456789abcdef";
constexpr std::string_view kEllipsis = "…";

// Characters that reorder what follows them on the line: a name could show as another.
bool IsBidiControl(char32_t cp) {
  return cp == 0x061C || cp == 0x200E || cp == 0x200F || (cp >= 0x202A && cp <= 0x202E) ||
         (cp >= 0x2066 && cp <= 0x2069);
}

// Writes the highest digit first: 0x1b with two digits shifts by 4 for "1", then by 0 for "b".
// Bits above the asked digits are dropped.
void AppendHex(std::string& out, std::string_view prefix, uint32_t value, int digits) {
  out += prefix;
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
    out += kHexDigits[(value >> shift) & 0xF];
}

}  // namespace

std::string Printable(std::string_view text, size_t max_chars) {
  std::string out;
  size_t chars = 0;
  for (size_t pos = 0; pos < text.size(); ++chars) {
    // Tested before decoding, so a text of exactly `max_chars` characters ends without the
    // ellipsis. An escape counts as one character here, however wide it shows.
    if (chars == max_chars) {
      out += kEllipsis;
      break;
    }
    const Utf8Char c = DecodeUtf8(text.substr(pos));
    const std::optional<char32_t> cp = c.code_point;
    size_t length = c.length;
    // Only one byte is escaped and passed, so decoding starts afresh at the very next byte.
    if (!cp || *cp < 0x20 || *cp == 0x7F) {
      AppendHex(out, "\\x", static_cast<uint8_t>(text[pos]), 2);
      length = 1;
    } else if ((*cp >= 0x80 && *cp <= 0x9F) || IsBidiControl(*cp)) {
      // Four digits are enough, as no code point above U+2069 gets here.
      AppendHex(out, "\\u", *cp, 4);
    } else {
      out += text.substr(pos, length);
    }
    pos += length;
  }
  return out;
}

}  // namespace kotir
