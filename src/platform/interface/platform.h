// The one surface and console of the running program, and the run of the program itself.
#pragma once

#include <functional>

#include "platform/interface/console.h"
#include "platform/interface/device.h"
#include "platform/interface/surface.h"

namespace kotir {

// The running program's picture and console; valid inside RunProgram only.
Surface& Gfx();
Console& Con();
// The device behind them, for the platform's own services (graphics start, picture display),
// told first of the polls the console answered for it.
Device& ActiveDevice();

// Runs `main_routine` on `device` with the platform's state as at program load: a fresh
// surface and console, graphics closed, the picture kit idle and the exit chain empty. Every
// end of the program runs the exit chain and then tells the device. Returns the exit code.
int RunProgram(Device& device, const std::function<void()>& main_routine);

}  // namespace kotir
