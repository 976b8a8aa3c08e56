// The check that ends every line of a recording and of the results log: a CRC-32 written as
// " ~" and eight hexadecimal digits, so that a damaged line is told from a whole one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kotir {

// CRC-32 (the polynomial of zip and PNG) of `data`, continuing from `crc`.
uint32_t Crc32(std::string_view data, uint32_t crc = 0);

// " ~" and the eight lowercase hexadecimal digits of `crc`.
std::string CheckSuffix(uint32_t crc);

// Splits "TEXT ~xxxxxxxx" into TEXT and the check; nullopt when the line has no check.
struct CheckedLine {
  std::string_view text;
  uint32_t check = 0;
};
std::optional<CheckedLine> SplitCheck(std::string_view line);

}  // namespace kotir
