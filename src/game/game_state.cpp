// The game's state for the whole run.
#include "game/game_state.h"

namespace kotir {

GameState G;

}  // namespace kotir
