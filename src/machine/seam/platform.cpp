// Binds the surface and the console to a device for one run of the program.
#include "machine/seam/platform.h"

#include <cassert>

namespace kotir {

namespace {
// One a thread, so that a server may replay games on several threads at once.
thread_local RunningMachine* g_running = nullptr;
}  // namespace

RunningMachine::RunningMachine(Device& device)
    : device_(device),
      surface_(device.WantsPictures() ? Drawing::kPixels : Drawing::kStateOnly),
      console_(device) {
  assert(g_running == nullptr);
  g_running = this;
}

RunningMachine::~RunningMachine() { g_running = nullptr; }

Surface& Gfx() {
  assert(g_running != nullptr);
  return g_running->surface();
}

Console& Con() {
  assert(g_running != nullptr);
  return g_running->console();
}

Device& ActiveDevice() {
  assert(g_running != nullptr);
  g_running->console().SettleQuietPolls();
  return g_running->device();
}

}  // namespace kotir
