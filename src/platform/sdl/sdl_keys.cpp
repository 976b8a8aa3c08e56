// The BIOS keyboard of a PC with a US layout, as the game read it through INT 16h function 0:
// keys that only an enhanced keyboard has (F11, F12, Alt with cursor keys, ...) never arrive.
#include "platform/sdl/sdl_keys.h"

#include "platform/cp866.h"

namespace kotir {

namespace {

constexpr uint8_t kEscScan = 1, kBackspaceScan = 14, kTabScan = 15, kEnterScan = 28;

struct Modifiers {
  bool shift, ctrl, alt, num_lock;
};

Modifiers ModifiersOf(const SDL_Keysym& keysym) {
  const uint16_t mod = keysym.mod;
  return {(mod & KMOD_SHIFT) != 0, (mod & KMOD_CTRL) != 0, (mod & KMOD_ALT) != 0,
          (mod & KMOD_NUM) != 0};
}

// The character a letter or digit key has on a US layout, whatever layout is active, since
// the BIOS codes of Ctrl and Alt combinations follow the physical key; 0 for other keys.
char UsLetterOrDigit(SDL_Scancode scancode) {
  if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) {
    return static_cast<char>('a' + (scancode - SDL_SCANCODE_A));
  }
  if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9) {
    return static_cast<char>('1' + (scancode - SDL_SCANCODE_1));
  }
  if (scancode == SDL_SCANCODE_0) return '0';
  return 0;
}

bool IsModifierKey(SDL_Scancode scancode) {
  switch (scancode) {
    case SDL_SCANCODE_LSHIFT:
    case SDL_SCANCODE_RSHIFT:
    case SDL_SCANCODE_LCTRL:
    case SDL_SCANCODE_RCTRL:
    case SDL_SCANCODE_LALT:
    case SDL_SCANCODE_RALT:
    case SDL_SCANCODE_LGUI:
    case SDL_SCANCODE_RGUI:
    case SDL_SCANCODE_MODE:
    case SDL_SCANCODE_CAPSLOCK:
    case SDL_SCANCODE_NUMLOCKCLEAR:
    case SDL_SCANCODE_SCROLLLOCK:
      return true;
    default:
      return false;
  }
}

// The cursor block's keys, which the keypad gives too while NumLock is off.
struct NavKey {
  uint8_t scan;       // plain, 0 for the keypad's centre key, which gives nothing then
  uint8_t ctrl_scan;  // with Ctrl, 0 where only an enhanced keyboard has a code
};

constexpr NavKey kHome{71, 119}, kUp{72, 0}, kPgUp{73, 132}, kLeft{75, 115}, kCentre{0, 0},
    kRight{77, 116}, kEnd{79, 117}, kDown{80, 0}, kPgDn{81, 118}, kIns{82, 0}, kDel{83, 0};

struct GrayKey {
  SDL_Scancode scancode;
  NavKey nav;
};

constexpr GrayKey kGrayKeys[] = {{SDL_SCANCODE_HOME, kHome},   {SDL_SCANCODE_UP, kUp},
                                 {SDL_SCANCODE_PAGEUP, kPgUp}, {SDL_SCANCODE_LEFT, kLeft},
                                 {SDL_SCANCODE_RIGHT, kRight}, {SDL_SCANCODE_END, kEnd},
                                 {SDL_SCANCODE_DOWN, kDown},   {SDL_SCANCODE_PAGEDOWN, kPgDn},
                                 {SDL_SCANCODE_INSERT, kIns},  {SDL_SCANCODE_DELETE, kDel}};

struct KeypadKey {
  SDL_Scancode scancode;
  char digit;    // with NumLock
  uint8_t scan;  // reported with the digit
  NavKey nav;    // without NumLock
};

constexpr KeypadKey kKeypadKeys[] = {
    {SDL_SCANCODE_KP_7, '7', 71, kHome},    {SDL_SCANCODE_KP_8, '8', 72, kUp},
    {SDL_SCANCODE_KP_9, '9', 73, kPgUp},    {SDL_SCANCODE_KP_4, '4', 75, kLeft},
    {SDL_SCANCODE_KP_5, '5', 76, kCentre},  {SDL_SCANCODE_KP_6, '6', 77, kRight},
    {SDL_SCANCODE_KP_1, '1', 79, kEnd},     {SDL_SCANCODE_KP_2, '2', 80, kDown},
    {SDL_SCANCODE_KP_3, '3', 81, kPgDn},    {SDL_SCANCODE_KP_0, '0', 82, kIns},
    {SDL_SCANCODE_KP_PERIOD, '.', 83, kDel}};

template <typename Entry, size_t kCount>
const Entry* Find(const Entry (&table)[kCount], SDL_Scancode scancode) {
  for (const Entry& entry : table) {
    if (entry.scancode == scancode) return &entry;
  }
  return nullptr;
}

// A cursor key as the BIOS gives it with the modifiers held, if it gives one at all.
void PushNav(const NavKey& key, const Modifiers& mods, std::vector<KeyEvent>& keys) {
  if (mods.alt) return;
  const uint8_t scan = mods.ctrl ? key.ctrl_scan : key.scan;
  if (scan != 0) keys.push_back({0, scan});
}

uint8_t FunctionKeyScan(int index, const Modifiers& mods) {
  if (mods.alt) return static_cast<uint8_t>(104 + index);
  if (mods.ctrl) return static_cast<uint8_t>(94 + index);
  if (mods.shift) return static_cast<uint8_t>(84 + index);
  return static_cast<uint8_t>(scan::F1 + index);
}

// Next code point of UTF-8 text; malformed bytes come out as U+FFFD, which no key maps to.
char32_t NextCodePoint(const char*& p) {
  const auto lead = static_cast<unsigned char>(*p++);
  if (lead < 0x80) return lead;
  int extra = 0;
  char32_t cp = 0;
  if ((lead & 0xE0) == 0xC0) {
    extra = 1;
    cp = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2;
    cp = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3;
    cp = lead & 0x07;
  } else {
    return 0xFFFD;
  }
  for (int i = 0; i < extra; ++i) {
    const auto next = static_cast<unsigned char>(*p);
    if ((next & 0xC0) != 0x80) return 0xFFFD;
    cp = (cp << 6) | (next & 0x3F);
    ++p;
  }
  return cp;
}

}  // namespace

uint8_t XtScanCode(SDL_Scancode scancode) {
  if (const char c = UsLetterOrDigit(scancode); c != 0) {
    if (c == '0') return 11;
    if (c >= '1' && c <= '9') return static_cast<uint8_t>(2 + (c - '1'));
    // Letters share their codes with the Alt combinations.
    return AltScanCode(c);
  }
  switch (scancode) {
    case SDL_SCANCODE_ESCAPE:
      return kEscScan;
    case SDL_SCANCODE_MINUS:
      return 12;
    case SDL_SCANCODE_EQUALS:
      return 13;
    case SDL_SCANCODE_BACKSPACE:
      return kBackspaceScan;
    case SDL_SCANCODE_TAB:
      return kTabScan;
    case SDL_SCANCODE_LEFTBRACKET:
      return 26;
    case SDL_SCANCODE_RIGHTBRACKET:
      return 27;
    case SDL_SCANCODE_RETURN:
      return kEnterScan;
    case SDL_SCANCODE_SEMICOLON:
      return 39;
    case SDL_SCANCODE_APOSTROPHE:
      return 40;
    case SDL_SCANCODE_GRAVE:
      return 41;
    case SDL_SCANCODE_BACKSLASH:
    case SDL_SCANCODE_NONUSHASH:
      return 43;
    case SDL_SCANCODE_COMMA:
      return 51;
    case SDL_SCANCODE_PERIOD:
      return 52;
    case SDL_SCANCODE_SLASH:
      return 53;
    case SDL_SCANCODE_SPACE:
      return 57;
    case SDL_SCANCODE_NONUSBACKSLASH:
      return 86;
    default:
      return 0;
  }
}

KeyCommand KeyTranslator::Translate(const SDL_Event& event, std::vector<KeyEvent>& keys) {
  switch (event.type) {
    case SDL_KEYDOWN:
      return KeyDown(event.key.keysym, keys);
    case SDL_TEXTINPUT:
      Text(event.text.text, keys);
      return KeyCommand::kNone;
    case SDL_KEYUP:
      // The text of a press comes before its release; a text after it is a key of its own.
      drop_next_text_ = false;
      return KeyCommand::kNone;
    default:
      return KeyCommand::kNone;
  }
}

KeyCommand KeyTranslator::KeyDown(const SDL_Keysym& keysym, std::vector<KeyEvent>& keys) {
  const SDL_Scancode sc = keysym.scancode;
  if (IsModifierKey(sc) && !(sc == SDL_SCANCODE_SCROLLLOCK && (keysym.mod & KMOD_CTRL))) {
    // A modifier pressed between a key-down and its text does not change whose text it is.
    return KeyCommand::kNone;
  }
  const Modifiers mods = ModifiersOf(keysym);
  const char letter = UsLetterOrDigit(sc);

  // Whatever the key-down below decides, the text of this press (if SDL sends one, as it does
  // for Alt with a letter and for the keypad) is no key of its own.
  drop_next_text_ = true;

  // The BIOS gives no code for F11 and F12, so the window may take them for itself; F12
  // saves a screenshot where the desktop keeps PrintScreen for its own.
  if (sc == SDL_SCANCODE_PRINTSCREEN || sc == SDL_SCANCODE_F12) return KeyCommand::kScreenshot;
  if (sc == SDL_SCANCODE_F11) return KeyCommand::kToggleFullscreen;
  if ((sc == SDL_SCANCODE_RETURN || sc == SDL_SCANCODE_KP_ENTER) && mods.alt) {
    return KeyCommand::kToggleFullscreen;
  }
  // Ctrl-ScrollLock was the Break key of the first PC keyboards.
  if ((sc == SDL_SCANCODE_PAUSE || sc == SDL_SCANCODE_SCROLLLOCK) && mods.ctrl) {
    return KeyCommand::kBreak;
  }
  if (sc == SDL_SCANCODE_C && mods.ctrl && !mods.alt) return KeyCommand::kBreak;

  if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F10) {
    keys.push_back({0, FunctionKeyScan(sc - SDL_SCANCODE_F1, mods)});
    return KeyCommand::kNone;
  }
  if (const KeypadKey* key = Find(kKeypadKeys, sc)) {
    // Shift inverts NumLock on the keypad, as on the PC.
    if (mods.num_lock != mods.shift) {
      if (!mods.ctrl && !mods.alt) keys.push_back({static_cast<uint8_t>(key->digit), key->scan});
    } else {
      PushNav(key->nav, mods, keys);
    }
    return KeyCommand::kNone;
  }
  if (const GrayKey* key = Find(kGrayKeys, sc)) {
    PushNav(key->nav, mods, keys);
    return KeyCommand::kNone;
  }
  switch (sc) {
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
      keys.push_back({static_cast<uint8_t>(mods.ctrl ? 10 : 13), kEnterScan});
      return KeyCommand::kNone;
    case SDL_SCANCODE_TAB:
      if (mods.ctrl || mods.alt) return KeyCommand::kNone;
      keys.push_back(mods.shift ? KeyEvent{0, kTabScan} : KeyEvent{9, kTabScan});
      return KeyCommand::kNone;
    case SDL_SCANCODE_BACKSPACE:
      if (mods.alt) return KeyCommand::kNone;
      keys.push_back({static_cast<uint8_t>(mods.ctrl ? 127 : 8), kBackspaceScan});
      return KeyCommand::kNone;
    case SDL_SCANCODE_ESCAPE:
      if (!mods.alt) keys.push_back({27, kEscScan});
      return KeyCommand::kNone;
    case SDL_SCANCODE_KP_DIVIDE:
    case SDL_SCANCODE_KP_MULTIPLY:
    case SDL_SCANCODE_KP_MINUS:
    case SDL_SCANCODE_KP_PLUS: {
      if (mods.ctrl || mods.alt) return KeyCommand::kNone;
      static constexpr struct {
        SDL_Scancode scancode;
        KeyEvent key;
      } kKeypadSigns[] = {{SDL_SCANCODE_KP_DIVIDE, {'/', 53}},
                          {SDL_SCANCODE_KP_MULTIPLY, {'*', 55}},
                          {SDL_SCANCODE_KP_MINUS, {'-', 74}},
                          {SDL_SCANCODE_KP_PLUS, {'+', 78}}};
      for (const auto& sign : kKeypadSigns) {
        if (sign.scancode == sc) keys.push_back(sign.key);
      }
      return KeyCommand::kNone;
    }
    default:
      break;
  }
  if (mods.alt) {
    if (letter != 0) keys.push_back({0, AltScanCode(letter)});
    return KeyCommand::kNone;
  }
  if (mods.ctrl) {
    if (letter >= 'a' && letter <= 'z') {
      keys.push_back({static_cast<uint8_t>(letter - 'a' + 1), XtScanCode(sc)});
    }
    return KeyCommand::kNone;
  }
  // A printable key, or one without any BIOS code (F11, F12, media keys): its character, if
  // any, comes with the text event.
  drop_next_text_ = false;
  text_scan_ = XtScanCode(sc);
  return KeyCommand::kNone;
}

void KeyTranslator::Text(const char* utf8, std::vector<KeyEvent>& keys) {
  const uint8_t scan = text_scan_;
  text_scan_ = 0;
  if (drop_next_text_) {
    drop_next_text_ = false;
    return;
  }
  std::vector<uint8_t> bytes;
  for (const char* p = utf8; *p != 0;) {
    const char32_t cp = NextCodePoint(p);
    uint8_t byte = 0;
    if (cp >= 0x20 && cp != 0x7F && UnicodeToCp866(cp, byte)) bytes.push_back(byte);
  }
  // An input method may commit several characters at once; only a single one is known to
  // come from the last key pressed.
  for (uint8_t byte : bytes) keys.push_back({byte, bytes.size() == 1 ? scan : uint8_t{0}});
}

}  // namespace kotir
