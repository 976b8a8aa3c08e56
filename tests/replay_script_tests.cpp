// The harness's key scripts: which tokens become which keys, repeats, idle polls, shots, and
// the scripts that are refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/text/printable.h"
#include "machine/seam/keyboard.h"
#include "script/key_script.h"

namespace kotir {
namespace {

// Checks what ParseKeyScript makes of a script by comparing its steps with steps built by hand.
// The one-line builders make an expected step of each kind, and Describe turns a list of steps
// into text so that a mismatch can be read. The tests go from accepted tokens through long repeats
// and refused tokens to the limit on idle polls and the wording of errors. A refused script must
// leave the list empty and put its reason in the error string.
ScriptStep Key(uint8_t ascii) { return {ScriptStep::Kind::Key, {ascii, 0}, 0, {}}; }
// The braces fill ScriptStep by position: kind, key, idle polls, shot name. An extended key has
// ascii 0 and its code in scan.
ScriptStep Ext(uint8_t scan_code) { return {ScriptStep::Kind::Key, {0, scan_code}, 0, {}}; }
ScriptStep Idle(uint64_t polls) { return {ScriptStep::Kind::Idle, {}, polls, {}}; }
ScriptStep Shot(const std::string& name) { return {ScriptStep::Kind::Shot, {}, 0, name}; }
ScriptStep Break() { return {ScriptStep::Kind::Break, {}, 0, {}}; }

// Prints both halves of a key, so Right, key(0,77), cannot be mistaken for the letter M,
// key(77,0).
std::string Describe(const std::vector<ScriptStep>& steps) {
  std::string out;
  for (const ScriptStep& s : steps) {
    switch (s.kind) {
      case ScriptStep::Kind::Key:
        out += "key(" + std::to_string(s.key.ascii) + "," + std::to_string(s.key.scan) + ") ";
        break;
      case ScriptStep::Kind::Break:
        out += "break ";
        break;
      case ScriptStep::Kind::Idle:
        out += "idle(" + std::to_string(s.idle_polls) + ") ";
        break;
      case ScriptStep::Kind::Shot:
        out += "shot(" + s.shot_name + ") ";
        break;
    }
  }
  return out;
}

struct GoodScript {
  const char* script;
  std::vector<ScriptStep> steps;
};

TEST(KeyScript, TokensBecomeTheirKeys) {
  // A name counts only when its case and length match exactly: enter and F11 are typed as text,
  // not refused. A count applies to the whole token, so 12*2 types 1 2 1 2, and 0 drops it. In **2
  // the last star starts the count and the first is the text.
  const std::vector<GoodScript> cases = {
      {"", {}},
      {" \t\n ", {}},
      {"Enter Tab Esc Backspace Space", {Key(13), Key(9), Key(27), Key(8), Key(32)}},
      {"Del Ins Home End PgUp PgDn",
       {Ext(scan::Del), Ext(scan::Ins), Ext(scan::Home), Ext(scan::End), Ext(scan::PgUp),
        Ext(scan::PgDn)}},
      {"Up Down Left Right", {Ext(72), Ext(80), Ext(75), Ext(77)}},
      {"F1 F2 F9 F10", {Ext(59), Ext(60), Ext(67), Ext(68)}},
      {"Alt-x Alt-Q Alt-1 Alt-0", {Ext(45), Ext(16), Ext(120), Ext(129)}},
      {"Ctrl-Break", {Break()}},
      // Anything else is typed character by character.
      {"12.5", {Key('1'), Key('2'), Key('.'), Key('5')}},
      {"< D", {Key(60), Key(68)}},
      {"F11", {Key('F'), Key('1'), Key('1')}},
      {"enter", {Key('e'), Key('n'), Key('t'), Key('e'), Key('r')}},
      {"Alt-ab", {Key('A'), Key('l'), Key('t'), Key('-'), Key('a'), Key('b')}},
      {"Alt-!", {Key('A'), Key('l'), Key('t'), Key('-'), Key('!')}},
      {"Poll:3", {Key('P'), Key('o'), Key('l'), Key('l'), Key(':'), Key('3')}},
      // UTF-8 text types its CP866 codes.
      {"Да", {Key(0x84), Key(0xA0)}},
      {"Ёё█", {Key(0xF0), Key(0xF1), Key(0xDB)}},
      // Repeats.
      {"Right*3", {Ext(77), Ext(77), Ext(77)}},
      {"12*2 F2*1", {Key('1'), Key('2'), Key('1'), Key('2'), Ext(60)}},
      {"F2*0 Enter", {Key(13)}},
      {"**2", {Key('*'), Key('*')}},
      {"Ctrl-Break*2", {Break(), Break()}},
      // Idle polls and shots.
      {"poll:5 Enter poll:0", {Idle(5), Key(13), Idle(0)}},
      {"poll:2*3", {Idle(2), Idle(2), Idle(2)}},
      {"poll:12345678901", {Idle(12345678901)}},
      {"shot:title Enter shot:end-of.day_1", {Shot("title"), Key(13), Shot("end-of.day_1")}},
      {"shot:день", {Shot("день")}},
  };
  for (const GoodScript& c : cases) {
    // The list starts with a stray key, so a parser that appended instead of replacing would fail,
    // even on the empty script.
    std::vector<ScriptStep> steps{Key('x')};
    std::string error;
    ASSERT_TRUE(ParseKeyScript(c.script, steps, error)) << c.script << ": " << error;
    EXPECT_EQ(Describe(steps), Describe(c.steps)) << c.script;
    // The text leaves out the fields a step's kind does not use, so the steps are compared
    // directly too.
    EXPECT_EQ(steps, c.steps) << c.script;
  }
}

TEST(KeyScript, LongRepeatsExpandInFull) {
  std::vector<ScriptStep> steps;
  std::string error;
  ASSERT_TRUE(ParseKeyScript("Enter F2*498 F10", steps, error)) << error;
  ASSERT_EQ(steps.size(), 500u);
  EXPECT_EQ(steps.front(), Key(13));
  // An assertion stops at the first wrong step instead of reporting up to 498 of them.
  for (size_t i = 1; i <= 498; ++i) ASSERT_EQ(steps[i], Ext(scan::F2)) << i;
  EXPECT_EQ(steps.back(), Ext(scan::F10));
}

TEST(KeyScript, MalformedTokensAreRefusedAndNamed) {
  // The byte rows are a stray byte, a sequence cut short and an overlong slash; the euro sign and
  // the emoji are valid UTF-8 but have no CP866 code. The last two rows both ask for a million
  // keys, since 12 types two keys a repeat.
  const std::vector<std::string> bad = {
      "poll:x",      "poll:",      "poll:-1",   "poll:1.5",       "poll:1234567890123456789",
      "shot:",       "shot:a/b",   "shot:..",   "shot:../escape", "shot:/abs",
      "Right*",      "Right*x",    "*3",        "Right*-1",       "Right*3x",
      "F2*99999999", "\xff",       "ab\xc3",    "\xc0\xaf",       "€",
      "😀",           "F2*1000000", "12*500000",
  };
  for (const std::string& script : bad) {
    std::vector<ScriptStep> steps;
    std::string error;
    // Good tokens stand on both sides, so the Enter already read must be dropped when the middle
    // one is refused.
    EXPECT_FALSE(ParseKeyScript("Enter " + script + " Tab", steps, error)) << script;
    EXPECT_TRUE(steps.empty()) << script;
    // Named as a terminal can show it: bytes that are no UTF-8 come escaped.
    EXPECT_NE(error.find(Printable(script).substr(0, 6)), std::string::npos)
        << script << ": " << error;
  }
}

// Every poll a script asks for is played one by one, so their sum is what bounds a run.
TEST(KeyScript, PollsAddUpToAtMostAWeekOfWaitingInTheWindow) {
  const std::string most = "poll:" + std::to_string(kMaxScriptIdlePolls);
  const std::string half = "poll:" + std::to_string(kMaxScriptIdlePolls / 2);
  // The limit itself is still accepted, in one token or as two halves with a key between them.
  for (const std::string& script : {most, half + " Enter " + half, "Enter " + most + " F10"}) {
    std::vector<ScriptStep> steps;
    std::string error;
    EXPECT_TRUE(ParseKeyScript(script, steps, error)) << script << ": " << error;
  }
  // Repeats count in the sum: 10000000000*7 makes 70000000000. The row with 1 and 67200000000 is
  // over by a single poll.
  for (const std::string& script :
       std::vector<std::string>{"Enter poll:999999999999999999 F10 Enter", most + " poll:1",
                                half + " " + half + " F2*3 poll:2", "poll:10000000000*7",
                                "poll:1*1 poll:67200000000*1", "poll:100000*1000000"}) {
    std::vector<ScriptStep> steps;
    std::string error;
    EXPECT_FALSE(ParseKeyScript(script, steps, error)) << script;
    EXPECT_TRUE(steps.empty()) << script;
    EXPECT_NE(error.find("polls add up past 67200000000"), std::string::npos) << error;
  }
}

// A token from a file reaches the terminal in the message that refuses it.
TEST(KeyScript, ARefusedTokenIsNamedEscapedAndCut) {
  std::vector<ScriptStep> steps;
  std::string error;
  // Printed raw, ESC ]0; up to the BEL would set the terminal's title.
  ASSERT_FALSE(ParseKeyScript("Enter \x1b]0;owned\x07\xff", steps, error));
  EXPECT_NE(error.find("'\\x1b]0;owned\\x07\\xff'"), std::string::npos) << error;
  const std::string huge = "\xff" + std::string(60'000'000, 'x');
  ASSERT_FALSE(ParseKeyScript(huge, steps, error));
  // An escaped byte counts as one character of the 64 shown: \xff and 63 x's, then the ellipsis.
  EXPECT_NE(error.find("'\\xff" + std::string(63, 'x') + "…'"), std::string::npos);
  EXPECT_LT(error.size(), 200U);
  // The mask leaves zero for bytes 0x00 to 0x1F, so a control byte fails. The cast keeps the
  // ellipsis's bytes, 0x80 and above, from going negative where char is signed.
  for (const char c : error) EXPECT_GE(static_cast<uint8_t>(c) & 0xE0, 0x20) << error;
}

}  // namespace
}  // namespace kotir
