// The browser's names of the physical keys.
#include "devices/web/web_keys.h"

#include "machine/keys/bios_keys.h"

namespace kotir {

namespace {

// A row pairing one exact browser key name with its HID usage. The rows are searched only after
// the letter, digit, F-key and keypad runs have failed to match, so a name outside those runs
// needs a row here to be known.
struct CodeName {
  std::string_view name;
  uint16_t usage;
};

// KeyboardEvent.code names whose usage does not follow from a run of names (KeyA.., F1..).
constexpr CodeName kCodeNames[] = {
    {"Enter", hid::Enter},
    {"Escape", hid::Escape},
    {"Backspace", hid::Backspace},
    {"Tab", hid::Tab},
    {"Space", hid::Space},
    {"Minus", hid::Minus},
    {"Equal", hid::Equals},
    {"BracketLeft", hid::LeftBracket},
    {"BracketRight", hid::RightBracket},
    {"Backslash", hid::Backslash},
    {"Semicolon", hid::Semicolon},
    {"Quote", hid::Apostrophe},
    {"Backquote", hid::Grave},
    {"Comma", hid::Comma},
    {"Period", hid::Period},
    {"Slash", hid::Slash},
    {"CapsLock", hid::CapsLock},
    {"PrintScreen", hid::PrintScreen},
    {"ScrollLock", hid::ScrollLock},
    {"Pause", hid::Pause},
    {"Insert", hid::Insert},
    {"Home", hid::Home},
    {"PageUp", hid::PageUp},
    {"Delete", hid::Delete},
    {"End", hid::End},
    {"PageDown", hid::PageDown},
    {"ArrowRight", hid::Right},
    {"ArrowLeft", hid::Left},
    {"ArrowDown", hid::Down},
    {"ArrowUp", hid::Up},
    {"NumLock", hid::NumLock},
    {"NumpadDivide", hid::KeypadDivide},
    {"NumpadMultiply", hid::KeypadMultiply},
    {"NumpadSubtract", hid::KeypadMinus},
    {"NumpadAdd", hid::KeypadPlus},
    {"NumpadEnter", hid::KeypadEnter},
    {"Numpad0", hid::Keypad0},
    {"NumpadDecimal", hid::KeypadPeriod},
    {"IntlBackslash", hid::NonUsBackslash},
    {"ControlLeft", hid::LeftControl},
    {"ShiftLeft", hid::LeftControl + 1},
    {"AltLeft", hid::LeftControl + 2},
    {"MetaLeft", hid::LeftControl + 3},
    {"ControlRight", hid::LeftControl + 4},
    {"ShiftRight", hid::LeftControl + 5},
    {"AltRight", hid::LeftControl + 6},
    {"MetaRight", hid::RightGui},
};

// "KeyA", "Digit7", "F10", "Numpad4": the number or letter after `prefix`, or -1.
int Suffix(std::string_view code, std::string_view prefix, bool letter) {
  // substr clamps to the length of `code`, so a name shorter than the prefix compares unequal
  // here, and the substr below cannot throw.
  if (code.substr(0, prefix.size()) != prefix) return -1;
  const std::string_view rest = code.substr(prefix.size());
  // Exactly one capital letter may follow: "KeyC" gives 2, while a longer rest gives -1.
  if (letter) return rest.size() == 1 && rest[0] >= 'A' && rest[0] <= 'Z' ? rest[0] - 'A' : -1;
  // At most two digits and no leading zero: "0" alone gives 0, but "07" and "100" give -1, as does
  // a word such as the "Enter" of "NumpadEnter".
  if (rest.empty() || rest.size() > 2 || rest[0] == '0') return rest == "0" ? 0 : -1;
  int value = 0;
  for (char c : rest) {
    // Catches a non-digit in a rest short enough to pass the length test, such as the "n" of "Fn".
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace

// Tries the runs of names first, each as an offset from its first usage, then the table.
uint16_t UsageOfCodeName(std::string_view code) {
  if (const int letter = Suffix(code, "Key", true); letter >= 0) {
    return static_cast<uint16_t>(hid::A + letter);
  }
  // HID puts the digit 0 after 9, so it can't be an offset from Digit1: "Digit7" gives Digit1 + 6,
  // "Digit0" its own usage.
  if (const int digit = Suffix(code, "Digit", false); digit >= 0 && digit <= 9) {
    return static_cast<uint16_t>(digit == 0 ? hid::Digit0 : hid::Digit1 + digit - 1);
  }
  // "F10" gives F1 + 9; "F13" fails the range, matches no row below either, and ends as 0.
  if (const int f = Suffix(code, "F", false); f >= 1 && f <= 12) {
    return static_cast<uint16_t>(hid::F1 + f - 1);
  }
  // Numpad0 is left out, since HID places it after Keypad9; the table supplies it.
  if (const int digit = Suffix(code, "Numpad", false); digit >= 1 && digit <= 9) {
    return static_cast<uint16_t>(hid::Keypad1 + digit - 1);
  }
  for (const CodeName& entry : kCodeNames) {
    if (entry.name == code) return entry.usage;
  }
  // WebDevice::KeyDown takes 0 as a key not its own and leaves it to the browser.
  return 0;
}

}  // namespace kotir
