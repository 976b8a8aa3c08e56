// The game's state for the whole run.
#include "game/state/game_state.h"

namespace kotir {

constinit thread_local GameState G;

}  // namespace kotir
