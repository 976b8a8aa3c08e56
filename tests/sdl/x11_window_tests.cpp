// The window title in COMPOUND_TEXT, as WM_NAME carries it.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "platform/sdl/x11_window.h"

namespace kotir {
namespace {

struct TextCase {
  const char* name;
  std::string utf8;
  std::string compound;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TextCase; failures then show the case's name.
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class CompoundTextOf : public testing::TestWithParam<TextCase> {};

TEST_P(CompoundTextOf, IsWhatWindowManagersDecode) {
  EXPECT_EQ(CompoundText(GetParam().utf8), GetParam().compound);
}

// Names become part of the test names, so they must be unique and free of spaces. In the mixed
// case ESC - L selects the Cyrillic set and ESC - A Latin-1; the space needs no switch, so the
// escape comes just before the é byte. The malformed text is split into two literals because \xff
// would otherwise swallow the b as another hex digit.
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

}  // namespace
}  // namespace kotir
