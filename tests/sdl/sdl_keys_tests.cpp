// The SDL keyboard as the game's BIOS keys: one key per press, whichever of the key-down and
// the text event carries it.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "devices/sdl/sdl_keys.h"
#include "support/keys_text.h"

namespace kotir {
namespace {

using testing::KeysText;

// The tests feed hand-made SDL events to KeyTranslator and check the keys and commands that come
// out. A Press is turned by EventsOf into key-down, optional text and key-up; Translate runs that
// list through one translator and gathers an Outcome. Tables of cases cover single presses, and
// the tests after them build their own lists where repeats or the order of events matter. In an
// expected key the first number is the character, 0 for a key without one, and the second is the
// scan code.
constexpr uint16_t kNum = KMOD_NUM;

// One press as SDL reports it: a key-down, then a text event when SDL sends one.
struct Press {
  SDL_Scancode scancode;
  uint16_t mod = KMOD_NONE;
  // Null makes EventsOf leave the text event out, as for F1. An empty string would still send one.
  const char* text = nullptr;
};

// The sym is made from the scancode with SDL's mask bit, so for a letter it is not the letter's
// own keycode. The expected keys therefore have to come from the scancode, the modifiers and the
// text. The zeroed event leaves repeat at 0, a first press.
SDL_Event KeyDownEvent(const Press& press) {
  SDL_Event event{};
  event.type = SDL_KEYDOWN;
  event.key.keysym.scancode = press.scancode;
  event.key.keysym.sym = SDL_SCANCODE_TO_KEYCODE(press.scancode);
  event.key.keysym.mod = press.mod;
  return event;
}

// The copy stops one byte short of the buffer, and the zeroed event supplies the final null. A
// text longer than that is cut, perhaps inside a UTF-8 character, so test texts have to be short.
SDL_Event TextEvent(const char* utf8) {
  SDL_Event event{};
  event.type = SDL_TEXTINPUT;
  std::strncpy(event.text.text, utf8, sizeof event.text.text - 1);
  return event;
}

SDL_Event KeyUpEvent(SDL_Scancode scancode) {
  SDL_Event event{};
  event.type = SDL_KEYUP;
  event.key.keysym.scancode = scancode;
  return event;
}

// Keys and commands are kept apart, each in order of arrival, so a test can show that a press gave
// one kind and not the other.
struct Outcome {
  std::vector<KeyEvent> keys;
  std::vector<KeyCommand> commands;
};

// One translator sees the whole list, because it has to remember from one event to the next which
// key-down a text belongs to. A new one for each call keeps a held key or a pending text of one
// case out of the next. kNone is not recorded, so an empty command list means that no event asked
// for an action.
Outcome Translate(const std::vector<SDL_Event>& events) {
  KeyTranslator translator;
  Outcome outcome;
  for (const SDL_Event& event : events) {
    const KeyCommand command = translator.Translate(event, outcome.keys);
    if (command != KeyCommand::kNone) outcome.commands.push_back(command);
  }
  return outcome;
}

// The key-up has to come after the text. With the two swapped, the text would no longer belong to
// its press: Alt+X would give {0,45} and then a second key for the "x".
std::vector<SDL_Event> EventsOf(const Press& press) {
  std::vector<SDL_Event> events{KeyDownEvent(press)};
  if (press.text != nullptr) events.push_back(TextEvent(press.text));
  events.push_back(KeyUpEvent(press.scancode));
  return events;
}

// The name becomes part of the GoogleTest name, so it must consist of letters and digits and be
// unique within its table. "End" and "Up" may stand in two tables because each table has its own
// prefix.
struct KeyCase {
  const char* name;
  Press press;
  std::vector<KeyEvent> expected;  // empty: the press gives no key
};
// CTest lists a case by its name, not by a dump of its bytes (which holds addresses).
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class KeyTableTest : public ::testing::TestWithParam<KeyCase> {};

// Both lists are compared as text, so a failure shows readable keys, and a missing or an extra key
// fails as well as a wrong one.
TEST_P(KeyTableTest, GivesTheBiosKeysOncePerPress) {
  const KeyCase& c = GetParam();
  const Outcome outcome = Translate(EventsOf(c.press));
  EXPECT_EQ(KeysText(outcome.keys), KeysText(c.expected));
  EXPECT_TRUE(outcome.commands.empty());
}

std::string CaseName(const ::testing::TestParamInfo<KeyCase>& info) { return info.param.name; }

// A modifier moves the function keys to another run of codes: Shift adds 25 (F1, 59 to 84), Ctrl
// adds 35 (F10, 68 to 103) and Alt adds 45 (F2, 60 to 105). Shift leaves the arrows as they are,
// while Ctrl gives them codes of their own. The Alt cases with a text expect a single key, so the
// text of an Alt press has to be dropped.
INSTANTIATE_TEST_SUITE_P(
    ExtendedKeys, KeyTableTest,
    ::testing::Values(KeyCase{"F1", {SDL_SCANCODE_F1}, {{0, 59}}},
                      KeyCase{"F2", {SDL_SCANCODE_F2}, {{0, 60}}},
                      KeyCase{"F10", {SDL_SCANCODE_F10}, {{0, 68}}},
                      KeyCase{"ShiftF1", {SDL_SCANCODE_F1, KMOD_LSHIFT}, {{0, 84}}},
                      KeyCase{"CtrlF10", {SDL_SCANCODE_F10, KMOD_RCTRL}, {{0, 103}}},
                      KeyCase{"AltF2", {SDL_SCANCODE_F2, KMOD_LALT}, {{0, 105}}},
                      KeyCase{"Home", {SDL_SCANCODE_HOME}, {{0, 71}}},
                      KeyCase{"Up", {SDL_SCANCODE_UP}, {{0, 72}}},
                      KeyCase{"PgUp", {SDL_SCANCODE_PAGEUP}, {{0, 73}}},
                      KeyCase{"Left", {SDL_SCANCODE_LEFT}, {{0, 75}}},
                      KeyCase{"Right", {SDL_SCANCODE_RIGHT}, {{0, 77}}},
                      KeyCase{"End", {SDL_SCANCODE_END}, {{0, 79}}},
                      KeyCase{"Down", {SDL_SCANCODE_DOWN}, {{0, 80}}},
                      KeyCase{"PgDn", {SDL_SCANCODE_PAGEDOWN}, {{0, 81}}},
                      KeyCase{"Ins", {SDL_SCANCODE_INSERT}, {{0, 82}}},
                      KeyCase{"Del", {SDL_SCANCODE_DELETE}, {{0, 83}}},
                      KeyCase{"ShiftLeftIsLeft", {SDL_SCANCODE_LEFT, KMOD_LSHIFT}, {{0, 75}}},
                      KeyCase{"CtrlLeft", {SDL_SCANCODE_LEFT, KMOD_LCTRL}, {{0, 115}}},
                      KeyCase{"CtrlPgUp", {SDL_SCANCODE_PAGEUP, KMOD_LCTRL}, {{0, 132}}},
                      KeyCase{"ShiftTab", {SDL_SCANCODE_TAB, KMOD_LSHIFT}, {{0, 15}}},
                      KeyCase{"AltLetter", {SDL_SCANCODE_X, KMOD_LALT, "x"}, {{0, 45}}},
                      KeyCase{"AltDigit", {SDL_SCANCODE_1, KMOD_RALT, "1"}, {{0, 120}}},
                      KeyCase{
                          "AltFollowsThePhysicalKey", {SDL_SCANCODE_Q, KMOD_LALT, "й"}, {{0, 16}}}),
    CaseName);

// These cases have no text event, so the key-down alone must give the character. Ctrl with a
// letter gives the letter's place in the alphabet, 1 for A, and Ctrl changes Enter from 13 to 10
// while the scan code stays 28.
INSTANTIATE_TEST_SUITE_P(
    ControlCharacters, KeyTableTest,
    ::testing::Values(KeyCase{"Backspace", {SDL_SCANCODE_BACKSPACE}, {{8, 14}}},
                      KeyCase{"Tab", {SDL_SCANCODE_TAB}, {{9, 15}}},
                      KeyCase{"Enter", {SDL_SCANCODE_RETURN}, {{13, 28}}},
                      KeyCase{"KeypadEnter", {SDL_SCANCODE_KP_ENTER}, {{13, 28}}},
                      KeyCase{"Esc", {SDL_SCANCODE_ESCAPE}, {{27, 1}}},
                      KeyCase{"CtrlEnter", {SDL_SCANCODE_RETURN, KMOD_LCTRL}, {{10, 28}}},
                      KeyCase{"CtrlA", {SDL_SCANCODE_A, KMOD_LCTRL}, {{1, 30}}},
                      KeyCase{"CtrlBackspace", {SDL_SCANCODE_BACKSPACE, KMOD_LCTRL}, {{127, 14}}}),
    CaseName);

// The character comes from the text and the scan code from the key-down before it: "ф" typed on
// the A key gives 0xE4 with 30. The Cyrillic bytes are those of code page 866. A character without
// a byte there, such as the euro sign, gives no key at all and no substitute.
INSTANTIATE_TEST_SUITE_P(
    PrintableFromText, KeyTableTest,
    ::testing::Values(KeyCase{"Letter", {SDL_SCANCODE_A, KMOD_NONE, "a"}, {{'a', 30}}},
                      KeyCase{"Digit", {SDL_SCANCODE_0, KMOD_NONE, "0"}, {{'0', 11}}},
                      KeyCase{"Point", {SDL_SCANCODE_PERIOD, KMOD_NONE, "."}, {{'.', 52}}},
                      KeyCase{"Blank", {SDL_SCANCODE_SPACE, KMOD_NONE, " "}, {{' ', 57}}},
                      KeyCase{"ShiftedDigit", {SDL_SCANCODE_1, KMOD_LSHIFT, "!"}, {{'!', 2}}},
                      KeyCase{"LessThan", {SDL_SCANCODE_COMMA, KMOD_LSHIFT, "<"}, {{'<', 51}}},
                      KeyCase{"CyrillicSmall", {SDL_SCANCODE_A, KMOD_NONE, "ф"}, {{0xE4, 30}}},
                      KeyCase{"CyrillicCapital", {SDL_SCANCODE_Z, KMOD_LSHIFT, "Я"}, {{0x9F, 44}}},
                      KeyCase{"CyrillicYo", {SDL_SCANCODE_GRAVE, KMOD_LSHIFT, "Ё"}, {{0xF0, 41}}},
                      KeyCase{"OutsideTheCodePage", {SDL_SCANCODE_E, KMOD_NONE, "€"}, {}}),
    CaseName);

// SDL reports the keypad's keys whatever NumLock is; the text event, which SDL sends only
// with NumLock on, must not give the digit a second time.
INSTANTIATE_TEST_SUITE_P(
    Keypad, KeyTableTest,
    ::testing::Values(
        KeyCase{"NumLockDigit", {SDL_SCANCODE_KP_1, kNum, "1"}, {{'1', 79}}},
        KeyCase{"NumLockCentre", {SDL_SCANCODE_KP_5, kNum, "5"}, {{'5', 76}}},
        KeyCase{"NumLockZero", {SDL_SCANCODE_KP_0, kNum, "0"}, {{'0', 82}}},
        KeyCase{"NumLockPoint", {SDL_SCANCODE_KP_PERIOD, kNum, "."}, {{'.', 83}}},
        KeyCase{"End", {SDL_SCANCODE_KP_1}, {{0, 79}}},
        KeyCase{"Up", {SDL_SCANCODE_KP_8}, {{0, 72}}},
        KeyCase{"PgUp", {SDL_SCANCODE_KP_9}, {{0, 73}}},
        KeyCase{"Ins", {SDL_SCANCODE_KP_0}, {{0, 82}}},
        KeyCase{"Del", {SDL_SCANCODE_KP_PERIOD}, {{0, 83}}},
        KeyCase{"CentreWithoutNumLock", {SDL_SCANCODE_KP_5}, {}},
        KeyCase{"ShiftWithNumLockMoves", {SDL_SCANCODE_KP_4, kNum | KMOD_LSHIFT}, {{0, 75}}},
        KeyCase{"ShiftWithoutNumLockTypes", {SDL_SCANCODE_KP_4, KMOD_LSHIFT, "4"}, {{'4', 75}}},
        KeyCase{"CtrlHome", {SDL_SCANCODE_KP_7, KMOD_LCTRL}, {{0, 119}}},
        KeyCase{"Divide", {SDL_SCANCODE_KP_DIVIDE, kNum, "/"}, {{'/', 53}}},
        KeyCase{"Plus", {SDL_SCANCODE_KP_PLUS, KMOD_NONE, "+"}, {{'+', 78}}}),
    CaseName);

// A function 0 BIOS read drops what only an enhanced keyboard has.
INSTANTIATE_TEST_SUITE_P(
    NeverArrive, KeyTableTest,
    ::testing::Values(KeyCase{"CtrlUp", {SDL_SCANCODE_UP, KMOD_LCTRL}, {}},
                      KeyCase{"AltLeft", {SDL_SCANCODE_LEFT, KMOD_LALT}, {}},
                      KeyCase{"AltBracket", {SDL_SCANCODE_LEFTBRACKET, KMOD_LALT, "["}, {}},
                      KeyCase{"Pause", {SDL_SCANCODE_PAUSE}, {}},
                      KeyCase{"ShiftAlone", {SDL_SCANCODE_LSHIFT, KMOD_LSHIFT}, {}}),
    CaseName);

struct CommandCase {
  const char* name;
  Press press;
  KeyCommand command;
};
void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.name; }

class CommandTest : public ::testing::TestWithParam<CommandCase> {};

// "nothing" is how KeysText writes an empty list. Exactly one command is expected although a press
// is two or three events, so neither the text nor the key-up may repeat it. The size is asserted
// first because the next line indexes the list.
TEST_P(CommandTest, ActsAndGivesTheGameNoKey) {
  const CommandCase& c = GetParam();
  const Outcome outcome = Translate(EventsOf(c.press));
  EXPECT_EQ(KeysText(outcome.keys), "nothing");
  ASSERT_EQ(outcome.commands.size(), 1u);
  EXPECT_EQ(outcome.commands[0], c.command);
}

// Several of these keys mean something else without their modifier: Enter alone is {13,28} and
// Pause alone gives nothing. Ctrl+C is a command, while Ctrl+A in the table above stays a key, so
// the translator has to single it out before its general rule for Ctrl with a letter.
INSTANTIATE_TEST_SUITE_P(
    Commands, CommandTest,
    ::testing::Values(
        CommandCase{"PrintScreen", {SDL_SCANCODE_PRINTSCREEN}, KeyCommand::kScreenshot},
        CommandCase{"F12", {SDL_SCANCODE_F12}, KeyCommand::kScreenshot},
        CommandCase{"ShiftF12", {SDL_SCANCODE_F12, KMOD_LSHIFT}, KeyCommand::kScreenshot},
        CommandCase{"F11", {SDL_SCANCODE_F11}, KeyCommand::kToggleFullscreen},
        CommandCase{"CtrlF11", {SDL_SCANCODE_F11, KMOD_LCTRL}, KeyCommand::kToggleFullscreen},
        CommandCase{"AltEnter", {SDL_SCANCODE_RETURN, KMOD_LALT}, KeyCommand::kToggleFullscreen},
        CommandCase{
            "AltKeypadEnter", {SDL_SCANCODE_KP_ENTER, KMOD_RALT}, KeyCommand::kToggleFullscreen},
        CommandCase{"CtrlBreak", {SDL_SCANCODE_PAUSE, KMOD_LCTRL}, KeyCommand::kBreak},
        CommandCase{"CtrlScrollLock", {SDL_SCANCODE_SCROLLLOCK, KMOD_RCTRL}, KeyCommand::kBreak},
        CommandCase{"CtrlC", {SDL_SCANCODE_C, KMOD_LCTRL}, KeyCommand::kBreak},
        // The sound's key: Ctrl with the digit 0, which the BIOS gives no code, text or not.
        CommandCase{"CtrlZero", {SDL_SCANCODE_0, KMOD_LCTRL, "0"}, KeyCommand::kToggleMute},
        CommandCase{"RightCtrlZero", {SDL_SCANCODE_0, KMOD_RCTRL}, KeyCommand::kToggleMute}),
    [](const ::testing::TestParamInfo<CommandCase>& info) { return std::string(info.param.name); });

// A held key sends a key-down and a text for each repeat. Three such pairs must give three keys
// and not six, each with the character 55 ('7') and the scan code 8.
TEST(KeyTranslator, RepeatsGiveOneKeyEach) {
  Press press{SDL_SCANCODE_7, KMOD_NONE, "7"};
  std::vector<SDL_Event> events;
  for (int i = 0; i < 3; ++i) {
    SDL_Event down = KeyDownEvent(press);
    down.key.repeat = i > 0;
    events.push_back(down);
    events.push_back(TextEvent("7"));
  }
  EXPECT_EQ(KeysText(Translate(events).keys), "{55,8}{55,8}{55,8}");
}

// The Shift press brings no text, so it must not take over the text still due from X. In the first
// case that text belongs to Alt+X and is dropped, as the press has already given {0,45}.
TEST(KeyTranslator, AModifierBetweenKeyDownAndTextKeepsTheTextsOwner) {
  // Alt+X, then Shift pressed before the text of the Alt press is seen.
  const Outcome alt =
      Translate({KeyDownEvent({SDL_SCANCODE_X, KMOD_LALT}),
                 KeyDownEvent({SDL_SCANCODE_LSHIFT, KMOD_LALT | KMOD_LSHIFT}), TextEvent("X")});
  EXPECT_EQ(KeysText(alt.keys), "{0,45}");
  // Without Alt the same order must give one key with the scan code of X, 45, and not that of
  // Shift.
  const Outcome plain =
      Translate({KeyDownEvent({SDL_SCANCODE_X}), KeyDownEvent({SDL_SCANCODE_LSHIFT, KMOD_LSHIFT}),
                 TextEvent("x")});
  EXPECT_EQ(KeysText(plain.keys), "{120,45}");
}

TEST(KeyTranslator, TextWithoutItsOwnKeyDownIsAKey) {
  // An input method commits text after the keys it consumed were released.
  const Outcome outcome = Translate(
      {KeyDownEvent({SDL_SCANCODE_X, KMOD_LALT}), KeyUpEvent(SDL_SCANCODE_X), TextEvent("абв")});
  // The release of X ended its claim on the text, so the three letters are not dropped as Alt's.
  // Each becomes a key of its own, with scan code 0 because no key-down stands behind it.
  EXPECT_EQ(KeysText(outcome.keys), "{0,45}{160,0}{161,0}{162,0}");
}

// C3 opens a two-byte character, but "(" cannot continue it, so C3 is dropped and "(" is kept as
// 40. E2 82 is a three-byte character without its last byte and is dropped at the end of the text.
TEST(KeyTranslator, MalformedTextGivesOnlyItsGoodCharacters) {
  const Outcome outcome = Translate({TextEvent("1\xC3(2\xE2\x82")});
  EXPECT_EQ(KeysText(outcome.keys), "{49,0}{40,0}{50,0}");
}

// The codes run on within a row, so checking its ends pins the row: Q to P is 16 to 25, A to L is
// 30 to 38 and Z to slash is 44 to 53. SDL numbers its letters alphabetically, so a fixed offset
// could not give these values.
TEST(XtScanCode, FollowsTheRowsOfAPcKeyboard) {
  EXPECT_EQ(XtScanCode(SDL_SCANCODE_ESCAPE), 1);
  EXPECT_EQ(XtScanCode(SDL_SCANCODE_1), 2);
  EXPECT_EQ(XtScanCode(SDL_SCANCODE_9), 10);
  EXPECT_EQ(XtScanCode(SDL_SCANCODE_0), 11);
  EXPECT_EQ(XtScanCode(SDL_SCANCODE_EQUALS), 13);
  EXPECT_EQ(XtScanCode(SDL_SCANCODE_Q), 16);
  EXPECT_EQ(XtScanCode(SDL_SCANCODE_P), 25);
  EXPECT_EQ(XtScanCode(SDL_SCANCODE_A), 30);
  EXPECT_EQ(XtScanCode(SDL_SCANCODE_L), 38);
  EXPECT_EQ(XtScanCode(SDL_SCANCODE_Z), 44);
  EXPECT_EQ(XtScanCode(SDL_SCANCODE_M), 50);
  EXPECT_EQ(XtScanCode(SDL_SCANCODE_SLASH), 53);
  // 0 stands for a key that has no code here.
  EXPECT_EQ(XtScanCode(SDL_SCANCODE_F13), 0);
}

}  // namespace
}  // namespace kotir
