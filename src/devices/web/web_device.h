// The device of the game in a web page: the canvas, the keyboard, the speaker through Web
// Audio and the page's text panel for console text. Free of emscripten headers.
#pragma once

#include <memory>

#include "machine/seam/device.h"

namespace kotir {

std::unique_ptr<Device> MakeWebDevice();

// The language the page is in, for the program's messages: "ru" or "en".
const char* PageLanguage();

}  // namespace kotir
