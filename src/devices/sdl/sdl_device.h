// The device of the real game: an SDL window, the keyboard, the speaker through the sound
// card, and the terminal for console text. Free of SDL headers, so that main needs none.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "desktop/settings.h"
#include "machine/seam/device.h"

namespace kotir {

struct SdlDeviceOptions {
  Settings settings;  // fullscreen, scale and mute of this run
  // Told the new state whenever the player switches fullscreen.
  std::function<void(bool fullscreen)> fullscreen_switched;
  // Told once the window is open.
  std::function<void()> window_opened;
  // Told the new state whenever the player switches the sound (Ctrl+0).
  std::function<void(bool mute)> mute_switched;
  // What the window's title says after the game's name (a replay and its speed), asked at
  // every look at the events; empty for the name alone.
  std::function<std::string()> title_note;
};

// Puts `text_utf8` on the desktop's clipboard, while SDL's video runs (a window is open);
// false where there is none to put it on.
bool CopyToClipboard(const std::string& text_utf8);

// Starts SDL; a missing display or sound card is found out here and only reported later.
std::unique_ptr<Device> MakeSdlDevice(SdlDeviceOptions options = {});

}  // namespace kotir
