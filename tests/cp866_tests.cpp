// Code page 866 conversions, held against the C library's own table, and the Alt scan codes.
#include <gtest/gtest.h>
#include <iconv.h>

#include <array>
#include <cstdio>

#include "base/formats/cp866.h"
#include "machine/seam/keyboard.h"

namespace kotir {
namespace {

TEST(Cp866, TheGameTextsMapToTheirBytes) {
  struct Case {
    const char* utf8;
    std::string cp866;
  } cases[] = {
      {"КОТИРОВАЛЬЩИК", "\x8a\x8e\x92\x88\x90\x8e\x82\x80\x8b\x9c\x99\x88\x8a"},
      {"закупки", "\xa7\xa0\xaa\xe3\xaf\xaa\xa8"},
      {"ё Ё № ", "\xf1 \xf0 \xfc "},
      {"─█", "\xc4\xdb"},
      {"Hельзя", "H\xa5\xab\xec\xa7\xef"},  // a Latin H before Cyrillic letters
      {"€", "?"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Cp866(c.utf8), c.cp866) << c.utf8;
    if (c.cp866 != "?") {
      EXPECT_EQ(Utf8FromCp866(c.cp866), c.utf8);
    }
  }
}

TEST(Cp866, EveryByteRoundTripsThroughUnicode) {
  for (int b = 0; b < 256; ++b) {
    uint8_t back = 0;
    ASSERT_TRUE(UnicodeToCp866(Cp866ToUnicode(static_cast<uint8_t>(b)), back)) << b;
    EXPECT_EQ(back, b);
  }
}

// The C library's CP866 as UTF-8, one string per byte; empty for a byte it cannot convert,
// and all empty when it has no such code page.
std::array<std::string, 256> LibraryTable() {
  std::array<std::string, 256> table;
  // NOLINTNEXTLINE(performance-no-int-to-ptr): iconv's own error value
  const auto failed = reinterpret_cast<iconv_t>(-1);
  const iconv_t cd = iconv_open("UTF-8", "CP866");
  if (cd == failed) return table;
  for (int b = 0; b < 256; ++b) {
    char in = static_cast<char>(b);
    char out[8] = {};
    char* in_at = &in;
    char* out_at = out;
    size_t in_left = 1, out_left = sizeof out;
    if (iconv(cd, &in_at, &in_left, &out_at, &out_left) != static_cast<size_t>(-1)) {
      table[static_cast<size_t>(b)].assign(out, out_at);
    }
  }
  iconv_close(cd);
  return table;
}

// Every letter, line and block of the screens as the C library knows the code page: a byte
// mapped to a look-alike (a dashed line for a solid one) would still round-trip.
TEST(Cp866, EveryByteMeansWhatTheCLibrarysTableSays) {
  const std::array<std::string, 256> library = LibraryTable();
  ASSERT_FALSE(library[0x80].empty()) << "the C library converts no CP866";
  for (int b = 0; b < 256; ++b) {
    const std::string byte(1, static_cast<char>(b));
    char name[8];
    std::snprintf(name, sizeof name, "0x%02X", static_cast<unsigned>(b));
    EXPECT_EQ(Utf8FromCp866(byte), library[static_cast<size_t>(b)]) << name;
    EXPECT_EQ(Cp866(library[static_cast<size_t>(b)]), byte) << name;
  }
}

TEST(Cp866, BrokenUtf8NeverReadsPastTheText) {
  EXPECT_EQ(Cp866(std::string_view("\xd0", 1)), "?");
  EXPECT_EQ(Cp866("\xe2\x94"), "??");
  EXPECT_EQ(Cp866("a\x80z"), "a?z");
}

TEST(AltScanCodes, LettersAndDigitsGiveTheBiosCodes) {
  const std::pair<char, int> cases[] = {{'q', 16}, {'P', 25},  {'a', 30},  {'l', 38},  {'z', 44},
                                        {'m', 50}, {'1', 120}, {'9', 128}, {'0', 129}, {'-', 0}};
  for (auto [c, code] : cases) EXPECT_EQ(AltScanCode(c), code) << c;
}

}  // namespace
}  // namespace kotir
