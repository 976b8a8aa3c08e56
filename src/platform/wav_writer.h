// The speaker's recording as a WAV file: 48 kHz, mono, 16-bit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kotir {

bool WriteWav(const std::string& path, const std::vector<int16_t>& samples);

}  // namespace kotir
