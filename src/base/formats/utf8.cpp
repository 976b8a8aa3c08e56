// The UTF-8 decoder, encoder and counter.
#include "base/formats/utf8.h"

#include <algorithm>

namespace kotir {

Utf8Char DecodeUtf8(std::string_view text) {
  if (text.empty()) return {};
  const auto lead = static_cast<unsigned char>(text[0]);
  if (lead < 0x80) return {lead, 1};
  size_t length = 0;
  char32_t cp = 0;
  // The smallest code point that needs this many bytes; C0 AF yields 0x2F, below 0x80, and is
  // refused as overlong.
  char32_t lowest = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, cp = lead & 0x1F, lowest = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, cp = lead & 0x0F, lowest = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, cp = lead & 0x07, lowest = 0x10000;
  } else {
    return {std::nullopt, 1};
  }
  for (size_t i = 1; i < length; ++i) {
    // The byte that breaks the sequence is left out of the length, so E2 41 gives length 1 and the
    // 'A' is decoded next.
    if (i >= text.size() || StartsCodePoint(text[i])) return {std::nullopt, i};
    cp = (cp << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
  }
  if (cp < lowest || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    return {std::nullopt, length};
  }
  return {cp, length};
}

char32_t NextCodePointOrReplacement(std::string_view text, size_t& pos) {
  // At the end of the text the length is 0: `pos` stays put and U+FFFD comes back, so a loop must
  // test `pos` itself.
  const Utf8Char c = DecodeUtf8(text.substr(pos));
  pos += c.length;
  return c.code_point.value_or(U'\uFFFD');
}

// Each range takes the shortest form, the only one DecodeUtf8 accepts: U+20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

size_t CountCodePoints(std::string_view utf8) {
  // Nothing is decoded, so a stray continuation byte counts as no character.
  return static_cast<size_t>(std::count_if(utf8.begin(), utf8.end(), StartsCodePoint));
}

}  // namespace kotir
