// Screenshots: the picture as an RGB PNG, in the colours it shows.
#pragma once

#include <string>

namespace kotir {

class Surface;

// Writes 640 x 480 RGB through the surface's current palette; false if the file fails.
bool WritePng(const std::string& path, const Surface& surface);

}  // namespace kotir
