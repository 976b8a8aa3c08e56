// The one surface and console of the running program.
#pragma once

#include "machine/seam/console.h"
#include "machine/seam/device.h"
#include "machine/seam/surface.h"

namespace kotir {

// The running program's picture and console; valid inside RunProgram only.
Surface& Gfx();
Console& Con();
// The device behind them, for the platform's own services (graphics start, picture display),
// told first of the polls the console answered for it.
Device& ActiveDevice();

// The surface and console of one run of the program, which Gfx(), Con() and ActiveDevice()
// reach while it lives; one at a time on each thread. Made by RunProgram, which the kits'
// state also resets.
class RunningMachine {
 public:
  explicit RunningMachine(Device& device);
  ~RunningMachine();
  RunningMachine(const RunningMachine&) = delete;
  RunningMachine& operator=(const RunningMachine&) = delete;

  Device& device() { return device_; }
  Surface& surface() { return surface_; }
  Console& console() { return console_; }

 private:
  Device& device_;
  Surface surface_;
  Console console_;
};

}  // namespace kotir
