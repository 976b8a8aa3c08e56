// Code page 866: the bytes every text of the game is made of, and their Unicode meaning.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kotir {

// Unicode code point of a CP866 byte (0x00..0x1F and 0x7F map to themselves).
char32_t Cp866ToUnicode(uint8_t byte);

// CP866 byte of a code point; returns false when the code page has no such character.
bool UnicodeToCp866(char32_t code_point, uint8_t& byte);

// Converts UTF-8 source text to CP866 bytes; characters outside the code page become '?'.
std::string Cp866(std::string_view utf8);

// Converts CP866 bytes to UTF-8, for the terminal and the logs.
std::string Utf8FromCp866(std::string_view cp866);

}  // namespace kotir
