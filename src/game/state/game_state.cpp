// The game's state for the whole run.
#include "game/state/game_state.h"

namespace kotir {

GameState G;

}  // namespace kotir
