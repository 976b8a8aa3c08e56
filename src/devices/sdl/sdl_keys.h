// SDL keyboard events turned into the keys a PC BIOS gives on a US layout, and the few keys
// the window keeps for itself.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "machine/seam/keyboard.h"

namespace kotir {

// What a keyboard event asks of the device besides keys.
enum class KeyCommand { kNone, kBreak, kToggleFullscreen, kScreenshot, kToggleMute };

// BIOS scan code (XT set 1) of a physical key; 0 for keys without one.
uint8_t XtScanCode(SDL_Scancode scancode);

// Translates SDL_KEYDOWN and SDL_TEXTINPUT events. SDL sends a key-down and then, for a
// printable key, a text event for the same press; the translator keeps the one bit that
// says whether that text event is a key of its own or was already given by the key-down.
class KeyTranslator {
 public:
  // Appends the keys of `event` (key-down, key-up, text) to `keys`; others give nothing.
  KeyCommand Translate(const SDL_Event& event, std::vector<KeyEvent>& keys);

 private:
  KeyCommand KeyDown(const SDL_Keysym& keysym, std::vector<KeyEvent>& keys);
  void Text(const char* utf8, std::vector<KeyEvent>& keys);

  bool drop_next_text_ = false;
  uint8_t text_scan_ = 0;  // physical key of the last key-down, for the text it types
};

}  // namespace kotir
