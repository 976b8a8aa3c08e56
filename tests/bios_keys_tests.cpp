// The shared key table as the browser reaches it: KeyboardEvent.code names to HID usages, and
// a press with its modifiers to the BIOS keys (the window's tests cover the same table
// through SDL's events).
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "devices/web/web_keys.h"
#include "machine/keys/bios_keys.h"
#include "support/keys_text.h"

namespace kotir {
namespace {

// Turns browser key names and modifiers into BIOS presses and compares them with tables of
// expected texts. A row's code name goes through UsageOfCodeName to a usage number, TranslatePress
// joins that with the modifiers, and Describe renders the result, so that one string comparison
// covers both the kind of press and its keys. Two tables feed the same parameterized test: a
// cross-section of the keyboard, and the keypad. The plain tests at the end take names that must
// give no usage, and the conversion of typed text, which AppendTextKeys adds to the caller's
// vector.
std::string Describe(const BiosPress& press) {
  switch (press.kind) {
    case BiosPress::Kind::kModifier:
      return "modifier";
    case BiosPress::Kind::kBreak:
      return "break";
    case BiosPress::Kind::kText:
      // Such a press carries no character, just the scan code to go with text that arrives
      // separately. Scan 0 is what the tables expect of keys with no BIOS code, such as F12.
      return "text with scan " + std::to_string(press.text_scan);
    case BiosPress::Kind::kKeys:
      break;
  }
  // Keys read as {ascii,scan}, so Enter is {13,28}. The "nothing" that some rows expect also comes
  // from here, since no case above returns it.
  return testing::KeysText(press.keys);
}

// One row of a table. `name` becomes the end of the test's name, so googletest needs it to be
// alphanumeric and unique within its table; "Enter" can stand in both tables because their
// prefixes differ.
struct CodeCase {
  const char* name;
  const char* code;
  KeyModifiers mods;
  const char* expected;
};

// Googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// CodeCase. Without it a failure would show the struct's raw bytes.
void PrintTo(const CodeCase& c, std::ostream* os) { *os << c.code; }

// Holds no state of its own; it exists so that both tables can be attached to the one test body.
class CodePressTest : public ::testing::TestWithParam<CodeCase> {};

TEST_P(CodePressTest, GivesTheBiosKeysOfThePhysicalKey) {
  const CodeCase& c = GetParam();
  const uint16_t usage = UsageOfCodeName(c.code);
  // An unknown name gives 0, so the row stops here rather than going on to judge the translation
  // of no key at all.
  ASSERT_NE(usage, 0) << c.code;
  EXPECT_EQ(Describe(TranslatePress(usage, c.mods)), c.expected);
}

// The flags are set by position: Shift, Ctrl, Alt, NumLock. Reordering the fields of KeyModifiers
// would still compile and would quietly change what every row presses.
constexpr KeyModifiers kNone{}, kShift{true, false, false, false}, kCtrl{false, true, false, false},
    kAlt{false, false, true, false}, kNumLock{false, false, false, true};

// Keys that type a character expect text with their scan code (KeyA gives 30), while the others
// expect finished keys. Modifiers change the code: F1 with Shift is {0,84}, Ctrl+A is {1,30}
// because A is the first letter, and Alt+X keeps X's scan code 45 but has ascii 0. Ctrl with C,
// Pause or ScrollLock is a break and gives no key.
INSTANTIATE_TEST_SUITE_P(
    KeyboardEventCodes, CodePressTest,
    ::testing::Values(CodeCase{"LetterTypesItsText", "KeyA", kNone, "text with scan 30"},
                      CodeCase{"LastLetter", "KeyZ", kNone, "text with scan 44"},
                      CodeCase{"Digit", "Digit1", kShift, "text with scan 2"},
                      CodeCase{"DigitZero", "Digit0", kNone, "text with scan 11"},
                      CodeCase{"Period", "Period", kNone, "text with scan 52"},
                      CodeCase{"Space", "Space", kNone, "text with scan 57"},
                      CodeCase{"F2", "F2", kNone, "{0,60}"},
                      CodeCase{"F10", "F10", kNone, "{0,68}"},
                      CodeCase{"ShiftF1", "F1", kShift, "{0,84}"},
                      CodeCase{"F12HasNoBiosCode", "F12", kNone, "text with scan 0"},
                      CodeCase{"Enter", "Enter", kNone, "{13,28}"},
                      CodeCase{"KeypadEnter", "NumpadEnter", kNone, "{13,28}"},
                      CodeCase{"Tab", "Tab", kNone, "{9,15}"},
                      CodeCase{"Backspace", "Backspace", kNone, "{8,14}"},
                      CodeCase{"Escape", "Escape", kNone, "{27,1}"},
                      CodeCase{"ArrowUp", "ArrowUp", kNone, "{0,72}"},
                      CodeCase{"CtrlArrowLeft", "ArrowLeft", kCtrl, "{0,115}"},
                      CodeCase{"Delete", "Delete", kNone, "{0,83}"},
                      CodeCase{"KeypadDigitWithNumLock", "Numpad1", kNumLock, "{49,79}"},
                      CodeCase{"KeypadNineWithoutNumLock", "Numpad9", kNone, "{0,73}"},
                      CodeCase{"KeypadZeroIsIns", "Numpad0", kNone, "{0,82}"},
                      CodeCase{"KeypadPoint", "NumpadDecimal", kNumLock, "{46,83}"},
                      CodeCase{"KeypadPlus", "NumpadAdd", kNone, "{43,78}"},
                      CodeCase{"AltLetter", "KeyX", kAlt, "{0,45}"},
                      CodeCase{"CtrlLetter", "KeyA", kCtrl, "{1,30}"},
                      CodeCase{"CtrlPauseBreaks", "Pause", kCtrl, "break"},
                      CodeCase{"CtrlScrollLockBreaks", "ScrollLock", kCtrl, "break"},
                      CodeCase{"CtrlCBreaks", "KeyC", kCtrl, "break"},
                      CodeCase{"PauseAloneHasNoBiosCode", "Pause", kNone, "text with scan 0"},
                      CodeCase{"Shift", "ShiftLeft", kShift, "modifier"},
                      CodeCase{"RightAlt", "AltRight", kAlt, "modifier"},
                      CodeCase{"NumLock", "NumLock", kNumLock, "modifier"}),
    [](const ::testing::TestParamInfo<CodeCase>& info) { return std::string(info.param.name); });

// Shift reverses NumLock on the keypad, so the two together give the cursor keys again: Numpad6 is
// {54,77} with NumLock alone and {0,77} with both.
constexpr KeyModifiers kShiftNumLock{true, false, false, true};

// The keypad as INT 16h function 0 gives it on a PC/AT: the signs with their own scan codes
// (keypad / and Enter under the main keys' codes, since function 0 hides the enhanced
// keyboard's E0 prefix), the digits with NumLock or Shift, the cursor keys without, and
// nothing for what only an enhanced keyboard has a code for.
INSTANTIATE_TEST_SUITE_P(
    Keypad, CodePressTest,
    ::testing::Values(
        CodeCase{"Multiply", "NumpadMultiply", kNone, "{42,55}"},
        CodeCase{"MultiplyWithNumLock", "NumpadMultiply", kNumLock, "{42,55}"},
        CodeCase{"ShiftMultiply", "NumpadMultiply", kShift, "{42,55}"},
        CodeCase{"Minus", "NumpadSubtract", kNone, "{45,74}"},
        CodeCase{"ShiftMinus", "NumpadSubtract", kShift, "{45,74}"},
        CodeCase{"Plus", "NumpadAdd", kNumLock, "{43,78}"},
        CodeCase{"ShiftPlus", "NumpadAdd", kShift, "{43,78}"},
        CodeCase{"Divide", "NumpadDivide", kNone, "{47,53}"},
        CodeCase{"DivideWithNumLock", "NumpadDivide", kNumLock, "{47,53}"},
        CodeCase{"Enter", "NumpadEnter", kNumLock, "{13,28}"},
        CodeCase{"CtrlEnter", "NumpadEnter", kCtrl, "{10,28}"},
        CodeCase{"CtrlMultiply", "NumpadMultiply", kCtrl, "nothing"},
        CodeCase{"AltMultiply", "NumpadMultiply", kAlt, "nothing"},
        CodeCase{"CtrlMinus", "NumpadSubtract", kCtrl, "nothing"},
        CodeCase{"AltPlus", "NumpadAdd", kAlt, "nothing"},
        CodeCase{"CtrlDivide", "NumpadDivide", kCtrl, "nothing"},
        CodeCase{"Seven", "Numpad7", kNumLock, "{55,71}"},
        CodeCase{"Eight", "Numpad8", kNumLock, "{56,72}"},
        CodeCase{"Nine", "Numpad9", kNumLock, "{57,73}"},
        CodeCase{"Four", "Numpad4", kNumLock, "{52,75}"},
        CodeCase{"Five", "Numpad5", kNumLock, "{53,76}"},
        CodeCase{"Six", "Numpad6", kNumLock, "{54,77}"},
        CodeCase{"One", "Numpad1", kNumLock, "{49,79}"},
        CodeCase{"Two", "Numpad2", kNumLock, "{50,80}"},
        CodeCase{"Three", "Numpad3", kNumLock, "{51,81}"},
        CodeCase{"Zero", "Numpad0", kNumLock, "{48,82}"},
        CodeCase{"Point", "NumpadDecimal", kNumLock, "{46,83}"},
        CodeCase{"ShiftSevenWithoutNumLock", "Numpad7", kShift, "{55,71}"},
        CodeCase{"ShiftPointWithoutNumLock", "NumpadDecimal", kShift, "{46,83}"},
        CodeCase{"Home", "Numpad7", kNone, "{0,71}"}, CodeCase{"Up", "Numpad8", kNone, "{0,72}"},
        CodeCase{"PgUp", "Numpad9", kNone, "{0,73}"}, CodeCase{"Left", "Numpad4", kNone, "{0,75}"},
        CodeCase{"CentreGivesNothing", "Numpad5", kNone, "nothing"},
        CodeCase{"Right", "Numpad6", kNone, "{0,77}"}, CodeCase{"End", "Numpad1", kNone, "{0,79}"},
        CodeCase{"Down", "Numpad2", kNone, "{0,80}"}, CodeCase{"PgDn", "Numpad3", kNone, "{0,81}"},
        CodeCase{"Ins", "Numpad0", kNone, "{0,82}"},
        CodeCase{"Del", "NumpadDecimal", kNone, "{0,83}"},
        CodeCase{"ShiftWithNumLockMoves", "Numpad6", kShiftNumLock, "{0,77}"},
        CodeCase{"CtrlHome", "Numpad7", kCtrl, "{0,119}"},
        CodeCase{"CtrlPgUp", "Numpad9", kCtrl, "{0,132}"},
        CodeCase{"CtrlLeft", "Numpad4", kCtrl, "{0,115}"},
        CodeCase{"CtrlRight", "Numpad6", kCtrl, "{0,116}"},
        CodeCase{"CtrlEnd", "Numpad1", kCtrl, "{0,117}"},
        CodeCase{"CtrlPgDn", "Numpad3", kCtrl, "{0,118}"},
        CodeCase{"CtrlUpIsEnhancedOnly", "Numpad8", kCtrl, "nothing"},
        CodeCase{"CtrlDownIsEnhancedOnly", "Numpad2", kCtrl, "nothing"},
        CodeCase{"AltHome", "Numpad7", kAlt, "nothing"}),
    [](const ::testing::TestParamInfo<CodeCase>& info) { return std::string(info.param.name); });

// Near misses of real names, so that a match on the prefix alone is not enough: a lower-case
// letter, a letter or digit too many, F0 and F13 on either side of F1 to F12, and F01 with its
// leading zero.
TEST(UsageOfCodeName, KnowsOnlyTheNamesOfKeys) {
  for (const char* name : {"", "Key", "KeyAA", "Keya", "Digit10", "F0", "F13", "F01", "Numpad10",
                           "NumpadEqual", "Fn", "Lang1", "MediaPlayPause"}) {
    EXPECT_EQ(UsageOfCodeName(name), 0) << name;
  }
}

// The letter is one byte in CP866, 0xE4, and keeps the scan code it was given. The second call
// must add nothing and leave the first key in place, hence the size of 1.
TEST(AppendTextKeys, GivesTheCodePagesCharacters) {
  std::vector<KeyEvent> keys;
  AppendTextKeys("ф", 30, keys);
  AppendTextKeys("\xE2\x82\xAC", 18, keys);  // the euro sign: CP866 has none
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0].ascii, 0xE4);
  EXPECT_EQ(keys[0].scan, 30);
}

TEST(AppendTextKeys, TextOfSeveralCharactersComesFromNoOneKey) {
  std::vector<KeyEvent> keys;
  // Broken UTF-8 is dropped without taking its neighbours along: \xC3 wants a continuation byte
  // but meets "(", which is kept, and \xE2\x82 lacks its third byte. Three characters remain, and
  // the scan code 2 passed in is given to none of them.
  AppendTextKeys("1\xC3(2\xE2\x82", 2, keys);
  ASSERT_EQ(keys.size(), 3u);
  EXPECT_EQ(keys[0].ascii, '1');
  EXPECT_EQ(keys[1].ascii, '(');
  EXPECT_EQ(keys[2].ascii, '2');
  for (const KeyEvent& key : keys) EXPECT_EQ(key.scan, 0);
}

}  // namespace
}  // namespace kotir
