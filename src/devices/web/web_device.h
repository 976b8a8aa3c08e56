// The device of the game in a web page: the canvas, the keyboard, the speaker through Web
// Audio and the page's text panel for console text. Free of emscripten headers.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "machine/seam/device.h"

namespace kotir {

// replay_note: what a replay is doing, for the page to show ("" when nothing replays).
std::unique_ptr<Device> MakeWebDevice(std::function<std::string()> replay_note);

// The language the page is in, for the program's messages: "ru" or "en".
const char* PageLanguage();

}  // namespace kotir
