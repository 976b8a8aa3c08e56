// The daily quote: the game's pseudo-random generator, the clamped shock and UpdatePrices.
#pragma once

#include <cstdint>

namespace kotir {

// The generator's state; only Randomize and Random change it.
extern uint32_t RandomSeed;

// Seeds the generator from the time of day.
void Randomize();
// Advances the seed and returns it divided by 2^32, in [0, 1).
double Random();
// Twelve draws, less 6, clamped to [-1, 1].
double NormalShock();
// Draws and shows the day's quote for every company.
void UpdatePrices();

}  // namespace kotir
