// Parsing key scripts, and playing their steps into a keyboard queue as the program polls.
#include "script/key_script.h"

#include <array>
#include <optional>
#include <utility>

#include "base/formats/cp866.h"
#include "base/formats/utf8.h"
#include "base/messages/messages.h"
#include "base/text/printable.h"

namespace kotir {

namespace {

struct NamedKey {
  std::string_view name;
  KeyEvent key;
};

// In each pair the first number is the character code and the second the scan code; a first number
// of 0 marks an extended key. Names match exactly, case included, so "enter" is no key name and
// ends up typed as five letters.
constexpr std::array<NamedKey, 25> kNamedKeys = {{
    {"Enter", {13, 0}},        {"Tab", {9, 0}},           {"Esc", {27, 0}},
    {"Backspace", {8, 0}},     {"Space", {32, 0}},        {"Del", {0, scan::Del}},
    {"Ins", {0, scan::Ins}},   {"Home", {0, scan::Home}}, {"End", {0, scan::End}},
    {"PgUp", {0, scan::PgUp}}, {"PgDn", {0, scan::PgDn}}, {"Up", {0, scan::Up}},
    {"Down", {0, scan::Down}}, {"Left", {0, scan::Left}}, {"Right", {0, scan::Right}},
    {"F1", {0, scan::F1}},     {"F2", {0, scan::F2}},     {"F3", {0, scan::F3}},
    {"F4", {0, scan::F4}},     {"F5", {0, scan::F5}},     {"F6", {0, scan::F6}},
    {"F7", {0, scan::F7}},     {"F8", {0, scan::F8}},     {"F9", {0, scan::F9}},
    {"F10", {0, scan::F10}},
}};

// Kept out of the table because a break is a step kind of its own, not a key with codes.
constexpr std::string_view kBreakName = "Ctrl-Break";
constexpr std::string_view kAltPrefix = "Alt-";
constexpr std::string_view kPollPrefix = "poll:";
constexpr std::string_view kShotPrefix = "shot:";
constexpr std::string_view kCodePrefix = "code:";
constexpr std::string_view kExtendedPrefix = "ext:";

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsAsciiLetterOrDigit(char c) {
  return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// A decimal number of at most `max_digits` digits, nothing else.
std::optional<uint64_t> ParseCount(std::string_view text, size_t max_digits) {
  // The digit limit keeps the sum from overflowing: even the longest count allowed here, 18
  // digits, fits 64 bits. Empty text is refused, so a bare "poll:" or "a*" is an error.
  if (text.empty() || text.size() > max_digits) return std::nullopt;
  uint64_t value = 0;
  for (char c : text) {
    if (!IsDigit(c)) return std::nullopt;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  return value;
}

// Turns one token at a time into steps appended to the caller's own vector and poll total, held by
// reference. A token that fails midway can leave some of its steps behind; AppendKeyScript takes
// them back.
class Parser {
 public:
  Parser(std::vector<ScriptStep>& steps, uint64_t& idle_polls, std::string& error)
      : steps_(steps), idle_polls_(idle_polls), error_(error) {}

  // Splits at the last star, and the part before it goes to Unit, which knows no repeats. So
  // "ab*3" types ababab, "a*2*3" types the three characters a*2 three times, and a single star is
  // written "**1".
  bool Token(std::string_view token) {
    const size_t star = token.rfind('*');
    if (star == std::string_view::npos) return Unit(token);
    const std::string_view unit = token.substr(0, star);
    const std::optional<uint64_t> count = ParseCount(token.substr(star + 1), 7);
    if (unit.empty() || !count) {
      return Fail(token, Tr("a repeat is TOKEN*N with a number N"));
    }
    // The unit is parsed once straight into the list, and the growth in steps and polls shows what
    // one repetition costs.
    const size_t first = steps_.size();
    const uint64_t idle_before = idle_polls_;
    if (!Unit(unit)) return false;
    const size_t unit_steps = steps_.size() - first;
    const uint64_t unit_idle = idle_polls_ - idle_before;
    // A repeat of 0 still has its unit checked for errors, then leaves no trace. Returning here
    // also keeps the division below from dividing by 0.
    if (*count == 0) {
      steps_.resize(first);
      idle_polls_ = idle_before;
      return true;
    }
    if (unit_steps * *count > kMaxScriptSteps - first) return TooManySteps(token);
    // Divides instead of multiplying, since an 18-digit poll count times a 7-digit repeat would
    // overflow 64 bits.
    if (unit_idle > (kMaxScriptIdlePolls - idle_before) / *count) return TooManyPolls(token);
    idle_polls_ = idle_before + unit_idle * *count;
    // Starts at 1 because the first copy is already in the list. Steps are reached by index, as
    // growth may move the vector's storage.
    for (uint64_t i = 1; i < *count; ++i) {
      for (size_t k = 0; k < unit_steps; ++k) steps_.push_back(steps_[first + k]);
    }
    return true;
  }

 private:
  bool Unit(std::string_view token) {
    // Names and prefixes are tried before plain characters, so "Up" is the arrow key; to type the
    // two letters, write "U p".
    for (const NamedKey& named : kNamedKeys) {
      if (token == named.name) return Add({ScriptStep::Kind::Key, named.key, 0, {}}, token);
    }
    if (token == kBreakName) return Add({ScriptStep::Kind::Break, {}, 0, {}}, token);
    // Takes exactly one letter or digit after the prefix; anything longer, such as "Alt-F1", falls
    // through and is typed character by character.
    if (token.size() == kAltPrefix.size() + 1 && token.starts_with(kAltPrefix) &&
        IsAsciiLetterOrDigit(token.back())) {
      return Add({ScriptStep::Kind::Key, {0, AltScanCode(token.back())}, 0, {}}, token);
    }
    if (token.starts_with(kPollPrefix)) {
      const std::optional<uint64_t> polls = ParseCount(token.substr(kPollPrefix.size()), 18);
      if (!polls) return Fail(token, Tr("poll:N needs a number of polls"));
      return Add({ScriptStep::Kind::Idle, {}, *polls, {}}, token);
    }
    // Any key a device can give, named or not, so that a recording can always write it down.
    if (token.starts_with(kCodePrefix)) {
      const std::optional<uint64_t> code = ParseCount(token.substr(kCodePrefix.size()), 3);
      // 0 is refused because a first byte of 0 marks an extended key. The range check must come
      // before the cast, which would cut 256 down to 0.
      if (!code || *code == 0 || *code > 255)
        return Fail(token, Tr("code:N needs N from 1 to 255"));
      return Add({ScriptStep::Kind::Key, {static_cast<uint8_t>(*code), 0}, 0, {}}, token);
    }
    if (token.starts_with(kExtendedPrefix)) {
      const std::optional<uint64_t> code = ParseCount(token.substr(kExtendedPrefix.size()), 3);
      if (!code || *code > 255) return Fail(token, Tr("ext:N needs N from 0 to 255"));
      return Add({ScriptStep::Kind::Key, {0, static_cast<uint8_t>(*code)}, 0, {}}, token);
    }
    if (token.starts_with(kShotPrefix)) {
      const std::string_view name = token.substr(kShotPrefix.size());
      if (name.empty()) return Fail(token, Tr("shot:NAME needs a name"));
      // The picture must land inside the shots directory.
      if (name.find('/') != std::string_view::npos || name.find("..") != std::string_view::npos) {
        return Fail(token, Tr("a shot name may not hold '/' or '..'"));
      }
      return Add({ScriptStep::Kind::Shot, {}, 0, std::string(name)}, token);
    }
    return Characters(token);
  }

  // Makes one key step per character, not per byte: a Cyrillic letter takes two bytes in UTF-8 but
  // gives one key with its CP866 code.
  bool Characters(std::string_view token) {
    size_t pos = 0;
    while (pos < token.size()) {
      const Utf8Char c = DecodeUtf8(token.substr(pos));
      if (!c.code_point) return Fail(token, Tr("it is not UTF-8"));
      pos += c.length;
      const std::optional<char32_t> cp = c.code_point;
      uint8_t byte = 0;
      // Code 0 would read as the first byte of an extended key.
      if (*cp == 0 || !UnicodeToCp866(*cp, byte)) {
        return Fail(token, Tr("it holds a character that code page 866 lacks"));
      }
      if (!Add({ScriptStep::Kind::Key, {byte, 0}, 0, {}}, token)) return false;
    }
    return true;
  }

  bool Add(ScriptStep step, std::string_view token) {
    if (steps_.size() >= kMaxScriptSteps) return TooManySteps(token);
    // Compares with what is left of the limit before adding, so a huge count cannot wrap the
    // total.
    if (step.idle_polls > kMaxScriptIdlePolls - idle_polls_) return TooManyPolls(token);
    idle_polls_ += step.idle_polls;
    steps_.push_back(std::move(step));
    return true;
  }

  bool TooManySteps(std::string_view token) {
    return Fail(token, Tr("the script grows past %s steps", {std::to_string(kMaxScriptSteps)}));
  }

  bool TooManyPolls(std::string_view token) {
    return Fail(token, Tr("the script's polls add up past %s, more than a week of waiting in the "
                          "window",
                          {std::to_string(kMaxScriptIdlePolls)}));
  }

  // The token as the script has it, unless it would act on the terminal or fill the screen.
  bool Fail(std::string_view token, const std::string& why) {
    // The result is false every time, so a caller can report and leave in one return statement.
    error_ = Tr("bad key script token '%s': %s", {Printable(token, kMaxShownChars), why});
    return false;
  }

  std::vector<ScriptStep>& steps_;
  uint64_t& idle_polls_;
  std::string& error_;
};

}  // namespace

bool ParseKeyScript(std::string_view script, std::vector<ScriptStep>& steps, std::string& error) {
  steps.clear();
  uint64_t idle_polls = 0;
  return AppendKeyScript(script, steps, idle_polls, error);
}

// Adds to what earlier calls gathered, with the step and poll limits counted over the whole. It is
// all or nothing: on a bad token both `steps` and `idle_polls` go back to their values at entry.
bool AppendKeyScript(std::string_view script, std::vector<ScriptStep>& steps, uint64_t& idle_polls,
                     std::string& error) {
  const size_t first = steps.size();
  const uint64_t idle_before = idle_polls;
  Parser parser(steps, idle_polls, error);
  size_t pos = 0;
  while (pos < script.size()) {
    while (pos < script.size() && IsSpace(script[pos])) ++pos;
    const size_t start = pos;
    while (pos < script.size() && !IsSpace(script[pos])) ++pos;
    // Blanks at the script's end leave an empty token, which is skipped.
    if (pos > start && !parser.Token(script.substr(start, pos - start))) {
      steps.resize(first);
      idle_polls = idle_before;
      return false;
    }
  }
  return true;
}

// Plays at most one key, break or shot per call; only a finished wait lets the loop go on to the
// next step. The place is kept as an index, so every call must be given the same script.
ScriptPlayer::Outcome ScriptPlayer::Step(const std::vector<ScriptStep>& script, KeySink& keys,
                                         bool blocking) {
  for (;;) {
    if (next_ >= script.size()) return Outcome::kEnd;
    const ScriptStep& step = script[next_];
    switch (step.kind) {
      case ScriptStep::Kind::Shot:
        shot_name_ = step.shot_name;
        ++next_;
        return Outcome::kShot;
      case ScriptStep::Kind::Idle:
        // A blocking read does not count polls, so it passes over a wait, or the rest of one
        // already begun.
        if (!blocking) {
          // Empty means the wait has not begun, 0 that it has run out. With poll:2 the first two
          // calls return kNothingYet, and the third goes on to the next step.
          if (!idle_polls_left_) idle_polls_left_ = step.idle_polls;
          if (*idle_polls_left_ > 0) {
            --*idle_polls_left_;
            return Outcome::kNothingYet;
          }
        }
        // Without the reset the next wait would find 0 left and end at once.
        idle_polls_left_.reset();
        ++next_;
        break;
      case ScriptStep::Kind::Key:
        keys.Push(step.key);
        ++next_;
        return Outcome::kKeyGiven;
      case ScriptStep::Kind::Break:
        // A break goes to the sink as a request, not as a queued key, yet the outcome is the same
        // as for a key.
        keys.RequestBreak();
        ++next_;
        return Outcome::kKeyGiven;
    }
  }
}

}  // namespace kotir
