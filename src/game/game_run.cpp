// The game's entry on a device.
#include "game/game_run.h"

#include "game/main_routine.h"
#include "game/prices.h"
#include "game/state/game_state.h"
#include "game/trade_day.h"
#include "machine/kits/program_run.h"
#include "machine/seam/platform.h"

namespace kotir {

void ResetGameRun() {
  G = GameState{};
  // The seed and the edit row live outside GameState, so replacing G leaves them as the last run
  // on this thread left them; each needs its own reset.
  RandomSeed = 0;
  EditRow = 0;
}

int RunGame(Device& device, const std::function<void()>& body) {
  return RunProgram(device, [&body] {
    ResetGameRun();
    body();
  });
}

int RunGame(Device& device) { return RunGame(device, KotirMain); }

}  // namespace kotir
