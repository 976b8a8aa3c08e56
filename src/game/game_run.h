// One run of the game on a device: every program and every later device enters here, so that
// each run starts as the original's program did at load, with all of its state at zero.
#pragma once

#include <functional>

#include "machine/seam/device.h"

namespace kotir {

// The game's own state as at program load: GameState zeroed, the generator unseeded, the
// edit row cleared. The platform's state is reset by RunProgram itself.
void ResetGameRun();

// Runs `body` (the whole game unless told otherwise) on `device` from a fresh state and
// returns the exit code.
int RunGame(Device& device, const std::function<void()>& body);
int RunGame(Device& device);

}  // namespace kotir
