// SDL's keyboard events through the keys' shared table: SDL's scancodes are the keys' USB HID
// usages, and the text events carry what a printable key types on the player's layout.
#include "devices/sdl/sdl_keys.h"

#include <string_view>

#include "machine/keys/bios_keys.h"

namespace kotir {

namespace {

KeyModifiers ModifiersOf(const SDL_Keysym& keysym) {
  const uint16_t mod = keysym.mod;
  return {(mod & KMOD_SHIFT) != 0, (mod & KMOD_CTRL) != 0, (mod & KMOD_ALT) != 0,
          (mod & KMOD_NUM) != 0};
}

}  // namespace

uint8_t XtScanCode(SDL_Scancode scancode) {
  return ScanCodeOfUsage(static_cast<uint16_t>(scancode));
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
  const KeyModifiers mods = ModifiersOf(keysym);
  // SDL's Mode key (AltGr on some layouts) has no HID usage of the keyboard's own.
  const BiosPress press = sc == SDL_SCANCODE_MODE ? BiosPress{BiosPress::Kind::kModifier, {}, 0}
                                                  : TranslatePress(static_cast<uint16_t>(sc), mods);
  if (press.kind == BiosPress::Kind::kModifier) {
    // A modifier pressed between a key-down and its text does not change whose text it is.
    return KeyCommand::kNone;
  }

  // Whatever the key-down below decides, the text of this press (if SDL sends one, as it does
  // for Alt with a letter and for the keypad) is no key of its own.
  drop_next_text_ = true;

  // The BIOS gives no code for F11 and F12, so the window may take them for itself; F12
  // saves a screenshot where the desktop keeps PrintScreen for its own.
  if (sc == SDL_SCANCODE_PRINTSCREEN || sc == SDL_SCANCODE_F12) return KeyCommand::kScreenshot;
  if (sc == SDL_SCANCODE_F11) return KeyCommand::kToggleFullscreen;
  // Ctrl with the digit 0 has no BIOS code either (only Ctrl+2 and Ctrl+6 of the digits do).
  if (sc == SDL_SCANCODE_0 && mods.ctrl && !mods.alt) return KeyCommand::kToggleMute;
  if ((sc == SDL_SCANCODE_RETURN || sc == SDL_SCANCODE_KP_ENTER) && mods.alt) {
    return KeyCommand::kToggleFullscreen;
  }
  switch (press.kind) {
    case BiosPress::Kind::kBreak:
      return KeyCommand::kBreak;
    case BiosPress::Kind::kText:
      // A printable key, or one without any BIOS code (F11, F12, media keys): its character,
      // if any, comes with the text event.
      drop_next_text_ = false;
      text_scan_ = press.text_scan;
      return KeyCommand::kNone;
    case BiosPress::Kind::kKeys:
    case BiosPress::Kind::kModifier:
      keys.insert(keys.end(), press.keys.begin(), press.keys.end());
      return KeyCommand::kNone;
  }
  return KeyCommand::kNone;
}

void KeyTranslator::Text(const char* utf8, std::vector<KeyEvent>& keys) {
  const uint8_t scan = text_scan_;
  text_scan_ = 0;
  if (drop_next_text_) {
    drop_next_text_ = false;
    return;
  }
  AppendTextKeys(std::string_view(utf8), scan, keys);
}

}  // namespace kotir
