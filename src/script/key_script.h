// Key scripts, the language of every device's recordings and of the harness's scripted games:
// white-space separated tokens that name keys, type characters, let polls find nothing and
// take screenshots, turned into steps, and the player that plays them into a keyboard queue.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "machine/seam/keyboard.h"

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

// A script is refused past this many steps, so that a typo in a repeat count or a file cannot
// exhaust the memory; a recording's keys and polls count alike.
inline constexpr size_t kMaxScriptSteps = 1'000'000;
// ... and past this many polls that find no key, all its poll:N together: a week of waiting in
// the window, which looks for a key every 9 µs. The harness plays a poll in nanoseconds, so a
// script within the limit runs for minutes at most, never for years.
inline constexpr uint64_t kMaxScriptIdlePolls = 67'200'000'000;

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
// The same for one piece of a longer script (a line of a file): its steps are appended to
// `steps`, and the limits hold for all of them, with `idle_polls` the polls of those already
// there, kept up to date. On a bad piece, `steps` and `idle_polls` stay as they were.
bool AppendKeyScript(std::string_view script, std::vector<ScriptStep>& steps, uint64_t& idle_polls,
                     std::string& error);

// Plays a script into the console's keyboard queue for a device, one step at a time as the program
// polls or waits: the harness and the window's replay play scripts alike.
class ScriptPlayer {
 public:
  enum class Outcome {
    kKeyGiven,    // a key or a break is in the queue
    kNothingYet,  // this poll finds no key (an Idle step is being played)
    kShot,        // a Shot step was passed: shot_name() names it; call again
    kEnd,         // no step is left
  };
  // A blocking wait skips what is left of an Idle step.
  Outcome Step(const std::vector<ScriptStep>& script, KeySink& keys, bool blocking);
  const std::string& shot_name() const { return shot_name_; }
  // After a poll that found nothing: how many more polls of the Idle step being played will
  // find nothing, which SkipIdlePolls can pass over at once.
  uint64_t IdlePollsAhead() const { return idle_polls_left_.value_or(0); }
  void SkipIdlePolls(uint64_t polls) {
    if (idle_polls_left_)
      *idle_polls_left_ -= polls < *idle_polls_left_ ? polls : *idle_polls_left_;
  }
  // From the first step again, for a script that has been replaced.
  void Rewind() {
    next_ = 0;
    idle_polls_left_.reset();
  }

 private:
  size_t next_ = 0;
  std::optional<uint64_t> idle_polls_left_;  // set while an Idle step is being played
  std::string shot_name_;
};

}  // namespace kotir
