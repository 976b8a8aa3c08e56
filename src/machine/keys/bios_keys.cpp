// The BIOS keyboard of a PC with a US layout, as the game read it through INT 16h function 0:
// keys that only an enhanced keyboard has (F11, F12, Alt with cursor keys, ...) never arrive.
#include "machine/keys/bios_keys.h"

#include <array>

#include "base/formats/cp866.h"
#include "base/formats/utf8.h"

namespace kotir {

namespace {

constexpr uint8_t kEscScan = 1, kBackspaceScan = 14, kTabScan = 15, kEnterScan = 28;

// The character a letter or digit key has on a US layout, whatever layout is active, since
// the BIOS codes of Ctrl and Alt combinations follow the physical key; 0 for other keys.
char UsLetterOrDigit(uint16_t usage) {
  if (usage >= hid::A && usage <= hid::Z) return static_cast<char>('a' + (usage - hid::A));
  if (usage >= hid::Digit1 && usage < hid::Digit0) {
    return static_cast<char>('1' + (usage - hid::Digit1));
  }
  if (usage == hid::Digit0) return '0';
  return 0;
}

bool IsModifierKey(uint16_t usage) {
  return (usage >= hid::LeftControl && usage <= hid::RightGui) || usage == hid::CapsLock ||
         usage == hid::NumLock || usage == hid::ScrollLock;
}

// The cursor block's keys, which the keypad gives too while NumLock is off.
struct NavKey {
  uint8_t scan;       // plain, 0 for the keypad's centre key, which gives nothing then
  uint8_t ctrl_scan;  // with Ctrl, 0 where only an enhanced keyboard has a code
};

constexpr NavKey kHomeKey{71, 119}, kUpKey{72, 0}, kPgUpKey{73, 132}, kLeftKey{75, 115},
    kCentreKey{0, 0}, kRightKey{77, 116}, kEndKey{79, 117}, kDownKey{80, 0}, kPgDnKey{81, 118},
    kInsKey{82, 0}, kDelKey{83, 0};

struct GrayKey {
  uint16_t usage;
  NavKey nav;
};

constexpr GrayKey kGrayKeys[] = {{hid::Home, kHomeKey},   {hid::Up, kUpKey},
                                 {hid::PageUp, kPgUpKey}, {hid::Left, kLeftKey},
                                 {hid::Right, kRightKey}, {hid::End, kEndKey},
                                 {hid::Down, kDownKey},   {hid::PageDown, kPgDnKey},
                                 {hid::Insert, kInsKey},  {hid::Delete, kDelKey}};

struct KeypadKey {
  uint16_t usage;
  char digit;    // with NumLock
  uint8_t scan;  // reported with the digit
  NavKey nav;    // without NumLock
};

// The keypad's usages run 1..9, 0, point.
constexpr KeypadKey kKeypadKeys[] = {
    {hid::Keypad1 + 6, '7', 71, kHomeKey},   {hid::Keypad1 + 7, '8', 72, kUpKey},
    {hid::Keypad1 + 8, '9', 73, kPgUpKey},   {hid::Keypad1 + 3, '4', 75, kLeftKey},
    {hid::Keypad1 + 4, '5', 76, kCentreKey}, {hid::Keypad1 + 5, '6', 77, kRightKey},
    {hid::Keypad1 + 0, '1', 79, kEndKey},    {hid::Keypad1 + 1, '2', 80, kDownKey},
    {hid::Keypad1 + 2, '3', 81, kPgDnKey},   {hid::Keypad0, '0', 82, kInsKey},
    {hid::KeypadPeriod, '.', 83, kDelKey}};

struct KeypadSign {
  uint16_t usage;
  KeyEvent key;
};

constexpr KeypadSign kKeypadSigns[] = {{hid::KeypadDivide, {'/', 53}},
                                       {hid::KeypadMultiply, {'*', 55}},
                                       {hid::KeypadMinus, {'-', 74}},
                                       {hid::KeypadPlus, {'+', 78}}};

template <typename Entry, size_t kCount>
const Entry* Find(const Entry (&table)[kCount], uint16_t usage) {
  for (const Entry& entry : table) {
    if (entry.usage == usage) return &entry;
  }
  return nullptr;
}

// A cursor key as the BIOS gives it with the modifiers held, if it gives one at all.
void PushNav(const NavKey& key, const KeyModifiers& mods, std::vector<KeyEvent>& keys) {
  if (mods.alt) return;
  const uint8_t scan = mods.ctrl ? key.ctrl_scan : key.scan;
  if (scan != 0) keys.push_back({0, scan});
}

uint8_t FunctionKeyScan(int index, const KeyModifiers& mods) {
  if (mods.alt) return static_cast<uint8_t>(104 + index);
  if (mods.ctrl) return static_cast<uint8_t>(94 + index);
  if (mods.shift) return static_cast<uint8_t>(84 + index);
  return static_cast<uint8_t>(scan::F1 + index);
}

}  // namespace

uint8_t ScanCodeOfUsage(uint16_t usage) {
  if (const char c = UsLetterOrDigit(usage); c != 0) {
    if (c == '0') return 11;
    if (c >= '1' && c <= '9') return static_cast<uint8_t>(2 + (c - '1'));
    // Letters share their codes with the Alt combinations.
    return AltScanCode(c);
  }
  switch (usage) {
    case hid::Escape:
      return kEscScan;
    case hid::Minus:
      return 12;
    case hid::Equals:
      return 13;
    case hid::Backspace:
      return kBackspaceScan;
    case hid::Tab:
      return kTabScan;
    case hid::LeftBracket:
      return 26;
    case hid::RightBracket:
      return 27;
    case hid::Enter:
      return kEnterScan;
    case hid::Semicolon:
      return 39;
    case hid::Apostrophe:
      return 40;
    case hid::Grave:
      return 41;
    case hid::Backslash:
    case hid::NonUsHash:
      return 43;
    case hid::Comma:
      return 51;
    case hid::Period:
      return 52;
    case hid::Slash:
      return 53;
    case hid::Space:
      return 57;
    case hid::NonUsBackslash:
      return 86;
    default:
      return 0;
  }
}

BiosPress TranslatePress(uint16_t usage, const KeyModifiers& mods) {
  BiosPress press;
  // Ctrl-ScrollLock was the Break key of the first PC keyboards.
  if ((usage == hid::Pause || usage == hid::ScrollLock) && mods.ctrl) {
    press.kind = BiosPress::Kind::kBreak;
    return press;
  }
  if (IsModifierKey(usage)) {
    press.kind = BiosPress::Kind::kModifier;
    return press;
  }
  if (usage == hid::C && mods.ctrl && !mods.alt) {
    press.kind = BiosPress::Kind::kBreak;
    return press;
  }
  std::vector<KeyEvent>& keys = press.keys;
  if (usage >= hid::F1 && usage <= hid::F10) {
    keys.push_back({0, FunctionKeyScan(usage - hid::F1, mods)});
    return press;
  }
  if (const KeypadKey* key = Find(kKeypadKeys, usage)) {
    // Shift inverts NumLock on the keypad, as on the PC.
    if (mods.num_lock != mods.shift) {
      if (!mods.ctrl && !mods.alt) keys.push_back({static_cast<uint8_t>(key->digit), key->scan});
    } else {
      PushNav(key->nav, mods, keys);
    }
    return press;
  }
  if (const GrayKey* key = Find(kGrayKeys, usage)) {
    PushNav(key->nav, mods, keys);
    return press;
  }
  switch (usage) {
    case hid::Enter:
    case hid::KeypadEnter:
      keys.push_back({static_cast<uint8_t>(mods.ctrl ? 10 : 13), kEnterScan});
      return press;
    case hid::Tab:
      if (mods.ctrl || mods.alt) return press;
      keys.push_back(mods.shift ? KeyEvent{0, kTabScan} : KeyEvent{9, kTabScan});
      return press;
    case hid::Backspace:
      if (mods.alt) return press;
      keys.push_back({static_cast<uint8_t>(mods.ctrl ? 127 : 8), kBackspaceScan});
      return press;
    case hid::Escape:
      if (!mods.alt) keys.push_back({27, kEscScan});
      return press;
    default:
      break;
  }
  if (const KeypadSign* sign = Find(kKeypadSigns, usage)) {
    if (!mods.ctrl && !mods.alt) keys.push_back(sign->key);
    return press;
  }
  const char letter = UsLetterOrDigit(usage);
  if (mods.alt) {
    if (letter != 0) keys.push_back({0, AltScanCode(letter)});
    return press;
  }
  if (mods.ctrl) {
    if (letter >= 'a' && letter <= 'z') {
      keys.push_back({static_cast<uint8_t>(letter - 'a' + 1), ScanCodeOfUsage(usage)});
    }
    return press;
  }
  // A printable key, or one without any BIOS code (F11, F12, media keys): its character, if
  // any, is in the text of the press.
  press.kind = BiosPress::Kind::kText;
  press.text_scan = ScanCodeOfUsage(usage);
  return press;
}

void AppendTextKeys(std::string_view utf8, uint8_t scan, std::vector<KeyEvent>& keys) {
  std::vector<uint8_t> bytes;
  for (size_t pos = 0; pos < utf8.size();) {
    const char32_t cp = NextCodePointOrReplacement(utf8, pos);
    uint8_t byte = 0;
    if (cp >= 0x20 && cp != 0x7F && UnicodeToCp866(cp, byte)) bytes.push_back(byte);
  }
  // An input method may commit several characters at once; only a single one is known to
  // come from the last key pressed.
  for (uint8_t byte : bytes) keys.push_back({byte, bytes.size() == 1 ? scan : uint8_t{0}});
}

}  // namespace kotir
