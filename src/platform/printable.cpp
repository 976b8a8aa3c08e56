// Escaping outside text for messages and tables.
#include "platform/printable.h"

#include <cstdint>
#include <optional>

namespace kotir {

namespace {

constexpr std::string_view kHexDigits = "0123456789abcdef";
constexpr std::string_view kEllipsis = "…";

// The code point at `pos` and its length in bytes; nullopt for a byte that starts no UTF-8.
std::optional<char32_t> DecodeAt(std::string_view text, size_t pos, size_t& length) {
  const auto lead = static_cast<uint8_t>(text[pos]);
  char32_t cp = 0;
  char32_t lowest = 0;
  if (lead < 0x80) {
    length = 1;
    return lead;
  }
  if ((lead & 0xE0) == 0xC0) {
    length = 2, cp = lead & 0x1F, lowest = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, cp = lead & 0x0F, lowest = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, cp = lead & 0x07, lowest = 0x10000;
  } else {
    return std::nullopt;
  }
  if (pos + length > text.size()) return std::nullopt;
  for (size_t i = 1; i < length; ++i) {
    const auto next = static_cast<uint8_t>(text[pos + i]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    cp = (cp << 6) | (next & 0x3F);
  }
  if (cp < lowest || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
  return cp;
}

// Characters that reorder what follows them on the line: a name could show as another.
bool IsBidiControl(char32_t cp) {
  return cp == 0x061C || cp == 0x200E || cp == 0x200F || (cp >= 0x202A && cp <= 0x202E) ||
         (cp >= 0x2066 && cp <= 0x2069);
}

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
    if (chars == max_chars) {
      out += kEllipsis;
      break;
    }
    size_t length = 1;
    const std::optional<char32_t> cp = DecodeAt(text, pos, length);
    if (!cp || *cp < 0x20 || *cp == 0x7F) {
      AppendHex(out, "\\x", static_cast<uint8_t>(text[pos]), 2);
      length = 1;
    } else if ((*cp >= 0x80 && *cp <= 0x9F) || IsBidiControl(*cp)) {
      AppendHex(out, "\\u", *cp, 4);
    } else {
      out += text.substr(pos, length);
    }
    pos += length;
  }
  return out;
}

}  // namespace kotir
