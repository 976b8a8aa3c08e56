// Libraries that SDL starts (ALSA, libwayland, Mesa) write their complaints straight to
// standard error, where the player sees them as the program's. While a ChatterFilter lives,
// standard error goes aside; at its end the port's own lines ("kotir: ...") go on and the
// rest is dropped.
#pragma once

namespace kotir {

class ChatterFilter {
 public:
  ChatterFilter();
  ~ChatterFilter();
  ChatterFilter(const ChatterFilter&) = delete;
  ChatterFilter& operator=(const ChatterFilter&) = delete;

 private:
  int saved_stderr_ = -1;  // -1: not filtering (nothing could be set aside)
  int aside_ = -1;
};

}  // namespace kotir
