// The game's 32-bit congruential generator and the clamped shock drawn from it.
#include "game/state/random.h"

#include "machine/seam/platform.h"

namespace kotir {

constinit thread_local uint32_t RandomSeed = 0;

namespace {
constexpr uint32_t kMultiplier = 134775813;  // 08088405h
constexpr double kTwoTo32 = 4294967296.0;
}  // namespace

void Randomize() {
  const TimeOfDay now = ActiveDevice().ReadTimeOfDay();
  RandomSeed = (static_cast<uint32_t>(now.second) << 24) +
               (static_cast<uint32_t>(now.hundredths) << 16) +
               (static_cast<uint32_t>(now.hour) << 8) + static_cast<uint32_t>(now.minute);
}

double Random() {
  RandomSeed = RandomSeed * kMultiplier + 1;  // unsigned: wraps modulo 2^32
  return RandomSeed / kTwoTo32;
}

double NormalShock() {
  double s = 0;
  for (int k = 1; k <= 12; ++k) s = Random() + s;
  double x = s - 6;
  if (x > 1) x = 1;
  if (x < -1) x = -1;
  return x;
}

}  // namespace kotir
