// The keys a PC BIOS gives on a US layout for a press of a physical key, named by its USB HID
// usage: the one table behind the keyboards of the window and the page (SDL's scancodes and
// the browser's KeyboardEvent.code both name HID usages).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "machine/seam/keyboard.h"

namespace kotir {

// HID usages (keyboard page) of the keys the translation treats one by one.
namespace hid {
inline constexpr uint16_t A = 4, C = 6, Z = 29, Digit1 = 30, Digit0 = 39, Enter = 40, Escape = 41,
                          Backspace = 42, Tab = 43, Space = 44, Minus = 45, Equals = 46,
                          LeftBracket = 47, RightBracket = 48, Backslash = 49, NonUsHash = 50,
                          Semicolon = 51, Apostrophe = 52, Grave = 53, Comma = 54, Period = 55,
                          Slash = 56, CapsLock = 57, F1 = 58, F10 = 67, F11 = 68, F12 = 69,
                          PrintScreen = 70, ScrollLock = 71, Pause = 72, Insert = 73, Home = 74,
                          PageUp = 75, Delete = 76, End = 77, PageDown = 78, Right = 79, Left = 80,
                          Down = 81, Up = 82, NumLock = 83, KeypadDivide = 84, KeypadMultiply = 85,
                          KeypadMinus = 86, KeypadPlus = 87, KeypadEnter = 88, Keypad1 = 89,
                          Keypad0 = 98, KeypadPeriod = 99, NonUsBackslash = 100, LeftControl = 224,
                          RightGui = 231;
}  // namespace hid

struct KeyModifiers {
  bool shift = false, ctrl = false, alt = false, num_lock = false;
};

// What one press gives.
struct BiosPress {
  enum class Kind {
    kModifier,  // a modifier or lock key: nothing, and it changes no press in flight
    kKeys,      // `keys` (often none: the BIOS has no code for the combination)
    kText,      // a printable key: its character comes from the text the press types
    kBreak,     // Ctrl-Break and what acts as it
  };
  Kind kind = Kind::kKeys;
  std::vector<KeyEvent> keys;
  uint8_t text_scan = 0;  // kText: the scan code reported with the character
};

BiosPress TranslatePress(uint16_t usage, const KeyModifiers& mods);

// BIOS scan code (XT set 1) of a physical key; 0 for keys without one.
uint8_t ScanCodeOfUsage(uint16_t usage);

// The keys of typed text: every character CP866 has, with `scan` when the text is a single
// character (it then comes from the last key pressed), else 0. Malformed UTF-8 and characters
// outside the code page give nothing.
void AppendTextKeys(std::string_view utf8, uint8_t scan, std::vector<KeyEvent>& keys);

}  // namespace kotir
