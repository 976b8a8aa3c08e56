// CRC-32 for the line files.
#include "record/line_check.h"

#include <array>

namespace kotir {

namespace {

constexpr std::array<uint32_t, 256> MakeCrcTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    // Bits leave from the low end, matching the right shift and low-byte index in Crc32.
    for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320U ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}

constexpr std::array<uint32_t, 256> kCrcTable = MakeCrcTable();
constexpr std::string_view kHexDigits = "0123456789abcdef";
constexpr std::string_view kCheckMark = " ~";
constexpr size_t kCheckDigits = 8;

}  // namespace

uint32_t Crc32(std::string_view data, uint32_t crc) {
  // Inverting on entry undoes the inversion on exit, so Crc32(b, Crc32(a)) equals the CRC of a
  // followed by b.
  crc = ~crc;
  for (char c : data) crc = kCrcTable[(crc ^ static_cast<uint8_t>(c)) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

std::string CheckSuffix(uint32_t crc) {
  std::string suffix(kCheckMark);
  // Highest digit first, zeros kept: 0x1F gives " ~0000001f". SplitCheck relies on this fixed
  // width.
  for (int shift = 28; shift >= 0; shift -= 4) suffix += kHexDigits[(crc >> shift) & 0xF];
  return suffix;
}

std::optional<CheckedLine> SplitCheck(std::string_view line) {
  // Keeps the subtraction below from wrapping; a bare ten-character suffix passes, with empty
  // text.
  if (line.size() < kCheckMark.size() + kCheckDigits) return std::nullopt;
  const size_t mark = line.size() - kCheckDigits - kCheckMark.size();
  if (line.substr(mark, kCheckMark.size()) != kCheckMark) return std::nullopt;
  uint32_t check = 0;
  for (char c : line.substr(mark + kCheckMark.size())) {
    // Uppercase digits are refused too.
    const size_t digit = kHexDigits.find(c);
    if (digit == std::string_view::npos) return std::nullopt;
    check = (check << 4) | static_cast<uint32_t>(digit);
  }
  // The text still points into the caller's buffer, and comparing the check is left to the caller.
  return CheckedLine{line.substr(0, mark), check};
}

}  // namespace kotir
