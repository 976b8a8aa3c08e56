// The harness's key scripts: white-space separated tokens that name keys, type characters,
// let polls find nothing and take screenshots, turned into the steps the headless device plays.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/keyboard.h"

namespace kotir {

struct ScriptStep {
  enum class Kind {
    Key,    // `key` enters the keyboard queue
    Break,  // Ctrl-Break
    Idle,   // `idle_polls` polls of KeyPressed find no key
    Shot,   // the screen is saved as `shot_name`.png
  };
  Kind kind = Kind::Key;
  KeyEvent key;
  uint64_t idle_polls = 0;
  std::string shot_name;

  friend bool operator==(const ScriptStep& a, const ScriptStep& b) {
    return a.kind == b.kind && a.key.ascii == b.key.ascii && a.key.scan == b.key.scan &&
           a.idle_polls == b.idle_polls && a.shot_name == b.shot_name;
  }
};

// A script is refused past this many steps, so that a typo in a repeat count cannot exhaust
// the memory.
inline constexpr size_t kMaxScriptSteps = 1'000'000;

// Parses `script` (UTF-8) into `steps`. On a bad script returns false and says why in `error`.
//   Enter Tab Esc Backspace Space Del Ins Home End PgUp PgDn Up Down Left Right F1..F10
//   Ctrl-Break, Alt-<letter or digit>  the key of that name
//   TOKEN*N                            the token N times
//   poll:N                             N polls find no key before the next key comes
//   shot:NAME                          a screenshot when the program next asks for a key
//   code:N                             the key of character code N (1 to 255)
//   ext:N                              the extended key of scan code N (0 to 255)
//   anything else                      its characters, each its CP866 code, one key each
bool ParseKeyScript(std::string_view script, std::vector<ScriptStep>& steps, std::string& error);

}  // namespace kotir
