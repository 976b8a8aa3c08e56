// UTF-8, decoded, encoded and counted in one place for every part of the port: the keys a
// device is typed, the window's title, the console's text, the scripts and the font's table.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kotir {

// The character at the start of `text`: its code point when it is well formed (the shortest
// form, no surrogate, at most U+10FFFF), none otherwise. `length` is never 0 for a text that
// is not empty: the bytes of the character, or of the ill-formed part (the lead byte and the
// continuation bytes that follow it, as far as the lead byte asks for them).
struct Utf8Char {
  std::optional<char32_t> code_point;
  size_t length = 0;
};
Utf8Char DecodeUtf8(std::string_view text);

// The next character of `text` at `pos`, advancing `pos` past it; U+FFFD, which no key and no
// code page maps to, for an ill-formed one.
char32_t NextCodePointOrReplacement(std::string_view text, size_t& pos);

void AppendUtf8(std::string& out, char32_t code_point);

// Whether `byte` starts a character: every byte but a continuation byte does.
inline bool StartsCodePoint(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) != 0x80; }

// The characters of `utf8`, as a terminal counts them: the bytes that start one.
size_t CountCodePoints(std::string_view utf8);

}  // namespace kotir
