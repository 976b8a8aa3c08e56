// The one UTF-8 decoder: well-formed characters give their code points and lengths, and every
// kind of ill-formed sequence is refused with the length of its ill-formed part.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "base/formats/utf8.h"

namespace kotir {
namespace {

// A table of byte strings checks DecodeUtf8 one character at a time, with an empty code point
// meaning the bytes are refused. Two plain tests then go further: one encodes code points and
// decodes them back, and one walks a mixed string with a position that each call moves on.
struct Case {
  const char* name;
  std::string_view bytes;
  std::optional<char32_t> code_point;
  // Bytes used from the front, not the size of the input: "\xE2\x84z" is refused with 2, which
  // leaves the 'z' to be read next.
  size_t length;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Case.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class DecodeUtf8Of : public ::testing::TestWithParam<Case> {};

TEST_P(DecodeUtf8Of, GivesTheCodePointOrTheIllFormedPart) {
  const Case& c = GetParam();
  const Utf8Char got = DecodeUtf8(c.bytes);
  EXPECT_EQ(got.code_point, c.code_point);
  EXPECT_EQ(got.length, c.length);
}

INSTANTIATE_TEST_SUITE_P(
    Characters, DecodeUtf8Of,
    ::testing::Values(Case{"Ascii", "Az", U'A', 1}, Case{"TwoBytes", "\xD0\x96z", U'Ж', 2},
                      Case{"ThreeBytes", "\xE2\x84\x96", U'№', 3},
                      Case{"FourBytes", "\xF0\x9F\x98\x80", U'\U0001F600', 4},
                      Case{"Highest", "\xF4\x8F\xBF\xBF", U'\U0010FFFF', 4},
                      Case{"OverlongTwoBytes", "\xC1\x81", std::nullopt, 2},
                      Case{"OverlongThreeBytes", "\xE0\x80\xAF", std::nullopt, 3},
                      Case{"Surrogate", "\xED\xA0\x80", std::nullopt, 3},
                      Case{"PastTheLast", "\xF4\x90\x80\x80", std::nullopt, 4},
                      Case{"StrayContinuation", "\x80z", std::nullopt, 1},
                      Case{"NoLeadByte", "\xFFz", std::nullopt, 1},
                      Case{"CutByAnotherCharacter", "\xE2\x84z", std::nullopt, 2},
                      Case{"CutAtTheEnd", "\xF0\x9F", std::nullopt, 2}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(Utf8, EveryCodePointEncodesAndDecodesBackAndCountsAsOne) {
  // Tries each value below 0x1000, then samples in steps of 0x101, which change the last two bytes
  // of the value together.
  for (char32_t cp = 0; cp <= 0x10FFFF; cp += (cp < 0x1000 ? 1 : 0x101)) {
    // Surrogates have no well-formed UTF-8, so they could not make the round trip.
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    std::string text;
    AppendUtf8(text, cp);
    const Utf8Char back = DecodeUtf8(text);
    ASSERT_EQ(back.code_point, cp);
    ASSERT_EQ(back.length, text.size());
    ASSERT_EQ(CountCodePoints(text), 1U);
  }
}

TEST(Utf8, AnIllFormedPartBecomesOneReplacementAndTheTextGoesOn) {
  // The position goes 0, 2, 4, 5, 6: the cut sequence E2 84 gives one replacement, not two.
  const std::string_view text = "\xD0\x96\xE2\x84z\x80";
  size_t pos = 0;
  EXPECT_EQ(NextCodePointOrReplacement(text, pos), U'Ж');
  EXPECT_EQ(NextCodePointOrReplacement(text, pos), U'\uFFFD');
  EXPECT_EQ(NextCodePointOrReplacement(text, pos), U'z');
  EXPECT_EQ(NextCodePointOrReplacement(text, pos), U'\uFFFD');
  EXPECT_EQ(pos, text.size());
  // Three characters in six bytes (2 + 1 + 3).
  EXPECT_EQ(CountCodePoints("Жz№"), 3U);
}

}  // namespace
}  // namespace kotir
