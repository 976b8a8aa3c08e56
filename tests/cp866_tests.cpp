// Code page 866 conversions and the Alt scan codes.
#include <gtest/gtest.h>

#include "platform/cp866.h"
#include "platform/keyboard.h"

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
