// Outside text made safe for the terminal: what a terminal acts on comes escaped, every other
// character stays itself, and a long token is cut.
#include <gtest/gtest.h>

#include <string>

#include "base/text/printable.h"

namespace kotir {
namespace {

struct Shown {
  const char* name;
  std::string text;
  std::string shown;
};

void PrintTo(const Shown& c, std::ostream* os) { *os << c.name; }

class PrintableCase : public ::testing::TestWithParam<Shown> {};

TEST_P(PrintableCase, EscapesWhatATerminalActsOnAndKeepsTheRest) {
  EXPECT_EQ(Printable(GetParam().text), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Printable, PrintableCase,
    ::testing::Values(
        Shown{"PlainAscii", "game 1.rec", "game 1.rec"},
        Shown{"CyrillicAndSymbols", "Игра №1 — €😀", "Игра №1 — €😀"},
        Shown{"ATitleSequenceWithItsBell", "a\x1b]0;pwned\x07z", "a\\x1b]0;pwned\\x07z"},
        Shown{"TabsNewlinesAndDel", "a\tb\nc\x7f", "a\\x09b\\x0ac\\x7f"},
        Shown{"TheC1Controls",
              "\xc2\x80x\xc2\x9b"
              "31m\xc2\x9f",
              "\\u0080x\\u009b31m\\u009f"},
        Shown{"TheNoBreakSpaceAfterThem", "\xc2\xa0", "\xc2\xa0"},
        Shown{"BidirectionalOverridesAndIsolates",
              "a\u202eb\u202ac\u2066d\u2067e\u2068f\u2069g\u200e\u200f\u061c",
              "a\\u202eb\\u202ac\\u2066d\\u2067e\\u2068f\\u2069g\\u200e\\u200f\\u061c"},
        Shown{"BytesThatAreNoUtf8",
              "\x9b\xff"
              "ab\xc3",
              "\\x9b\\xffab\\xc3"},
        Shown{"AnOverlongSlash", "\xc0\xaf", "\\xc0\\xaf"},
        Shown{"ASurrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Printable, CutsALongTextAfterItsFirstCharactersWithAnEllipsis) {
  EXPECT_EQ(Printable(std::string(64, 'x'), kMaxShownChars), std::string(64, 'x'));
  EXPECT_EQ(Printable(std::string(65, 'x'), kMaxShownChars), std::string(64, 'x') + "…");
  // Characters, not bytes: a Cyrillic token is cut as long as a Latin one.
  std::string cyrillic;
  for (int i = 0; i < 100; ++i) cyrillic += "Ж";
  std::string first;
  for (int i = 0; i < 64; ++i) first += "Ж";
  EXPECT_EQ(Printable(cyrillic, kMaxShownChars), first + "…");
  EXPECT_EQ(Printable(std::string(10'000'000, '\x1b'), 3), "\\x1b\\x1b\\x1b…");
}

}  // namespace
}  // namespace kotir
