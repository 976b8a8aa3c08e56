// The 8 x 8 console font in code page 866, generated at build time from a VGA console font.
#pragma once

#include <array>
#include <cstdint>

namespace kotir {

// kFont8x8[byte][row]: bit 7 is the leftmost pixel of the row.
extern const std::array<std::array<uint8_t, 8>, 256> kFont8x8;

}  // namespace kotir
