// The window title in COMPOUND_TEXT, as WM_NAME carries it.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "devices/sdl/x11_window.h"

namespace kotir {
namespace {

// Checks the bytes CompoundText makes from UTF-8 text. Each case pairs an input with its expected
// bytes, and both suites below feed the one parameterised test: the first with whole strings that
// mix scripts, the second with single code points at the edges of the ranges.
struct TextCase {
  // Ends the generated test's name, so it must be unique within its suite and hold only characters
  // GoogleTest accepts there.
  const char* name;
  std::string utf8;
  // ESC - L puts ISO 8859-5 in the upper half and ESC - A puts Latin-1 there. U+0416 lies 0x16
  // past U+0400, and 0xA0 + 0x16 gives the byte B6.
  std::string compound;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TextCase; without it a failure would print the struct's raw bytes.
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class CompoundTextOf : public testing::TestWithParam<TextCase> {};

TEST_P(CompoundTextOf, IsWhatWindowManagersDecode) {
  EXPECT_EQ(CompoundText(GetParam().utf8), GetParam().compound);
}

// Latin-1 holds at the start, so é needs an escape only after Cyrillic; a space or U+00A0 is the
// same byte in both sets and forces no switch. One question mark stands for a whole character:
// four for the eight bytes of the OthersBecomeQuestionMarks input. The malformed literal is split
// because \xff would otherwise take the following b as another hex digit.
INSTANTIATE_TEST_SUITE_P(
    Texts, CompoundTextOf,
    testing::Values(TextCase{"TheGamesTitle", "КОТИРОВАЛЬЩИК",
                             "\x1b-L\xBA\xBE\xC2\xB8\xC0\xBE\xB2\xB0\xBB\xCC\xC9\xB8\xBA"},
                    TextCase{"AsciiAsItIs", "kotir-20240305-070809.png\t1",
                             "kotir-20240305-070809.png\t1"},
                    TextCase{"Latin1NeedsNoDesignation", "caf\u00e9", "caf\xE9"},
                    TextCase{"CyrillicThenLatin1SwitchesBack", "\u0416 \u00e9 \u0451\u2116",
                             "\x1b-L\xB6 \x1b-A\xE9 \x1b-L\xF1\xF0"},
                    TextCase{"NoBreakSpaceStaysInTheCyrillicSegment", "\u0416\u00a0\u0416",
                             "\x1b-L\xB6\xA0\xB6"},
                    TextCase{"OthersBecomeQuestionMarks", "\u2014\u4e2d\x01\x7f", "????"},
                    TextCase{"MalformedUtf8",
                             "a\xff"
                             "b\xd0",
                             "a?b?"}),
    [](const testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

// The first and last code point of each range kept, and the ones just outside, each alone.
INSTANTIATE_TEST_SUITE_P(RangeEdges, CompoundTextOf,
                         testing::Values(TextCase{"U001FBecomesAQuestionMark", "\u001f", "?"},
                                         TextCase{"U0020IsKept", " ", " "},
                                         TextCase{"U007EIsKept", "~", "~"},
                                         TextCase{"U009FBecomesAQuestionMark", "\u009f", "?"},
                                         TextCase{"U00A0IsLatin1", "\u00a0", "\xA0"},
                                         TextCase{"U00FFIsLatin1", "\u00ff", "\xFF"},
                                         TextCase{"U0100BecomesAQuestionMark", "\u0100", "?"},
                                         TextCase{"U0400BecomesAQuestionMark", "\u0400", "?"},
                                         TextCase{"U0401IsCyrillic", "\u0401", "\x1b-L\xA1"},
                                         TextCase{"U040CIsCyrillic", "\u040c", "\x1b-L\xAC"},
                                         TextCase{"U040DBecomesAQuestionMark", "\u040d", "?"},
                                         TextCase{"U040EIsCyrillic", "\u040e", "\x1b-L\xAE"},
                                         TextCase{"U0410IsCyrillic", "\u0410", "\x1b-L\xB0"},
                                         TextCase{"U044FIsCyrillic", "\u044f", "\x1b-L\xEF"},
                                         TextCase{"U0450BecomesAQuestionMark", "\u0450", "?"},
                                         TextCase{"U0451IsCyrillic", "\u0451", "\x1b-L\xF1"},
                                         TextCase{"U045CIsCyrillic", "\u045c", "\x1b-L\xFC"},
                                         TextCase{"U045DBecomesAQuestionMark", "\u045d", "?"},
                                         TextCase{"U045FIsCyrillic", "\u045f", "\x1b-L\xFF"},
                                         TextCase{"U0460BecomesAQuestionMark", "\u0460", "?"}),
                         [](const testing::TestParamInfo<TextCase>& info) {
                           // Without this the tests would be numbered, and a failure would not
                           // tell which edge broke.
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace kotir
