// Screenshots: the picture as an RGB PNG, in the colours it shows.
#pragma once

#include <cstdio>
#include <string>

namespace kotir {

class Surface;

// Writes 640 x 480 RGB through the surface's current palette; false if the file fails.
bool WritePng(const std::string& path, const Surface& surface);
// The same into a file the caller has opened (and made, as it sees fit); the stream is
// flushed, not closed. False if a write fails.
bool WritePng(std::FILE* file, const Surface& surface);

}  // namespace kotir
