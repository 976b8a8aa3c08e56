// The device of the real game: an SDL window, the keyboard, the speaker through the sound
// card, and the terminal for console text. Free of SDL headers, so that main needs none.
#pragma once

#include <memory>

#include "platform/device.h"
#include "platform/sdl/window_config.h"

namespace kotir {

// Starts SDL; a missing display or sound card is found out here and only reported later. The
// window opens with `window_config` once the program asks for graphics.
std::unique_ptr<Device> MakeSdlDevice(const WindowConfig& window_config = {});

}  // namespace kotir
