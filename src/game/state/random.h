// The game's pseudo-random generator: its 32-bit congruential sequence and the clamped shock
// drawn from it. At the bottom of the game, since the start-up seeds it and the quote draws it.
#pragma once

#include <cstdint>

namespace kotir {

// The generator's state; only Randomize and Random change it.
extern constinit thread_local uint32_t RandomSeed;

// Seeds the generator from the time of day.
void Randomize();
// Advances the seed and returns it divided by 2^32, in [0, 1).
double Random();
// Twelve draws, less 6, clamped to [-1, 1].
double NormalShock();

}  // namespace kotir
