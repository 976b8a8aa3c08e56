// The BIOS keyboard of a PC with a US layout, as the game read it through INT 16h function 0:
// keys that only an enhanced keyboard has (F11, F12, Alt with cursor keys, ...) never arrive.
#include "platform/bios_keys.h"

#include <array>

#include "platform/cp866.h"
#include "platform/utf8.h"

namespace kotir {

namespace {

// HID usages used only here.
constexpr uint16_t kMinus = 45, kEquals = 46, kLeftBracket = 47, kRightBracket = 48,
                   kBackslash = 49, kNonUsHash = 50, kSemicolon = 51, kApostrophe = 52, kGrave = 53,
                   kComma = 54, kPeriod = 55, kSlash = 56, kCapsLock = 57, kInsert = 73, kHome = 74,
                   kPageUp = 75, kDelete = 76, kEnd = 77, kPageDown = 78, kRight = 79, kLeft = 80,
                   kDown = 81, kUp = 82, kNumLock = 83, kKeypadDivide = 84, kKeypadMultiply = 85,
                   kKeypadMinus = 86, kKeypadPlus = 87, kKeypad1 = 89, kKeypad0 = 98,
                   kKeypadPeriod = 99, kNonUsBackslash = 100;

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
  return (usage >= hid::LeftControl && usage <= hid::RightGui) || usage == kCapsLock ||
         usage == kNumLock || usage == hid::ScrollLock;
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

constexpr GrayKey kGrayKeys[] = {{kHome, kHomeKey}, {kUp, kUpKey},         {kPageUp, kPgUpKey},
                                 {kLeft, kLeftKey}, {kRight, kRightKey},   {kEnd, kEndKey},
                                 {kDown, kDownKey}, {kPageDown, kPgDnKey}, {kInsert, kInsKey},
                                 {kDelete, kDelKey}};

struct KeypadKey {
  uint16_t usage;
  char digit;    // with NumLock
  uint8_t scan;  // reported with the digit
  NavKey nav;    // without NumLock
};

// The keypad's usages run 1..9, 0, point.
constexpr KeypadKey kKeypadKeys[] = {
    {kKeypad1 + 6, '7', 71, kHomeKey},   {kKeypad1 + 7, '8', 72, kUpKey},
    {kKeypad1 + 8, '9', 73, kPgUpKey},   {kKeypad1 + 3, '4', 75, kLeftKey},
    {kKeypad1 + 4, '5', 76, kCentreKey}, {kKeypad1 + 5, '6', 77, kRightKey},
    {kKeypad1 + 0, '1', 79, kEndKey},    {kKeypad1 + 1, '2', 80, kDownKey},
    {kKeypad1 + 2, '3', 81, kPgDnKey},   {kKeypad0, '0', 82, kInsKey},
    {kKeypadPeriod, '.', 83, kDelKey}};

struct KeypadSign {
  uint16_t usage;
  KeyEvent key;
};

constexpr KeypadSign kKeypadSigns[] = {{kKeypadDivide, {'/', 53}},
                                       {kKeypadMultiply, {'*', 55}},
                                       {kKeypadMinus, {'-', 74}},
                                       {kKeypadPlus, {'+', 78}}};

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
    {"Minus", kMinus},
    {"Equal", kEquals},
    {"BracketLeft", kLeftBracket},
    {"BracketRight", kRightBracket},
    {"Backslash", kBackslash},
    {"Semicolon", kSemicolon},
    {"Quote", kApostrophe},
    {"Backquote", kGrave},
    {"Comma", kComma},
    {"Period", kPeriod},
    {"Slash", kSlash},
    {"CapsLock", kCapsLock},
    {"PrintScreen", hid::PrintScreen},
    {"ScrollLock", hid::ScrollLock},
    {"Pause", hid::Pause},
    {"Insert", kInsert},
    {"Home", kHome},
    {"PageUp", kPageUp},
    {"Delete", kDelete},
    {"End", kEnd},
    {"PageDown", kPageDown},
    {"ArrowRight", kRight},
    {"ArrowLeft", kLeft},
    {"ArrowDown", kDown},
    {"ArrowUp", kUp},
    {"NumLock", kNumLock},
    {"NumpadDivide", kKeypadDivide},
    {"NumpadMultiply", kKeypadMultiply},
    {"NumpadSubtract", kKeypadMinus},
    {"NumpadAdd", kKeypadPlus},
    {"NumpadEnter", hid::KeypadEnter},
    {"Numpad0", kKeypad0},
    {"NumpadDecimal", kKeypadPeriod},
    {"IntlBackslash", kNonUsBackslash},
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
  if (code.substr(0, prefix.size()) != prefix) return -1;
  const std::string_view rest = code.substr(prefix.size());
  if (letter) return rest.size() == 1 && rest[0] >= 'A' && rest[0] <= 'Z' ? rest[0] - 'A' : -1;
  if (rest.empty() || rest.size() > 2 || rest[0] == '0') return rest == "0" ? 0 : -1;
  int value = 0;
  for (char c : rest) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value;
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
    case kMinus:
      return 12;
    case kEquals:
      return 13;
    case hid::Backspace:
      return kBackspaceScan;
    case hid::Tab:
      return kTabScan;
    case kLeftBracket:
      return 26;
    case kRightBracket:
      return 27;
    case hid::Enter:
      return kEnterScan;
    case kSemicolon:
      return 39;
    case kApostrophe:
      return 40;
    case kGrave:
      return 41;
    case kBackslash:
    case kNonUsHash:
      return 43;
    case kComma:
      return 51;
    case kPeriod:
      return 52;
    case kSlash:
      return 53;
    case hid::Space:
      return 57;
    case kNonUsBackslash:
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

uint16_t UsageOfCodeName(std::string_view code) {
  if (const int letter = Suffix(code, "Key", true); letter >= 0) {
    return static_cast<uint16_t>(hid::A + letter);
  }
  if (const int digit = Suffix(code, "Digit", false); digit >= 0 && digit <= 9) {
    return static_cast<uint16_t>(digit == 0 ? hid::Digit0 : hid::Digit1 + digit - 1);
  }
  if (const int f = Suffix(code, "F", false); f >= 1 && f <= 12) {
    return static_cast<uint16_t>(hid::F1 + f - 1);
  }
  if (const int digit = Suffix(code, "Numpad", false); digit >= 1 && digit <= 9) {
    return static_cast<uint16_t>(kKeypad1 + digit - 1);
  }
  for (const CodeName& entry : kCodeNames) {
    if (entry.name == code) return entry.usage;
  }
  return 0;
}

}  // namespace kotir
