// The daily quote: UpdatePrices, on the game's generator.
#pragma once

#include "game/state/random.h"

namespace kotir {

// Draws and shows the day's quote for every company.
void UpdatePrices();

}  // namespace kotir
