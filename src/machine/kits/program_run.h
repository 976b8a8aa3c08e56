// The run of the program itself, from its load to its every end.
#pragma once

#include <functional>

#include "machine/seam/device.h"

namespace kotir {

// Runs `main_routine` on `device` with the platform's state as at program load: a fresh
// surface and console, graphics closed, the picture kit idle and the exit chain empty. Every
// end of the program runs the exit chain and then tells the device. Returns the exit code.
int RunProgram(Device& device, const std::function<void()>& main_routine);

}  // namespace kotir
