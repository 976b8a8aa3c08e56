// The browser's names of the physical keys (KeyboardEvent.code), as the HID usages that the
// keys' shared table translates. Free of emscripten headers, so that native tests reach it.
#pragma once

#include <cstdint>
#include <string_view>

namespace kotir {

// The HID usage of a KeyboardEvent.code name, 0 for names of no key the BIOS knows.
uint16_t UsageOfCodeName(std::string_view code);

}  // namespace kotir
