// SHA-256 (FIPS 180-4), to name a kept recording by its bytes: the board's key against keeping
// one game twice, whichever process is asked.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kotir {

std::array<uint8_t, 32> Sha256(std::string_view data);
// The 64 lowercase hexadecimal digits of Sha256(data).
std::string Sha256Hex(std::string_view data);

}  // namespace kotir
