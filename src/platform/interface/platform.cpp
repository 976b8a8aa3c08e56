// Binds the surface and the console to a device for one run of the program.
#include "platform/interface/platform.h"

#include <cassert>
#include <memory>

#include "platform/kits/exit_chain.h"
#include "platform/kits/graphics.h"
#include "platform/kits/pcx_kit.h"

namespace kotir {

namespace {
// Holds the surface and console of one run, which the accessors reach through g_running while
// RunProgram is active. RunProgram binds them, resets the kits, attaches the surface and runs the
// routine, then the exit chain and Finish.
struct Running {
  explicit Running(Device& d) : device(d), console(d) {}
  Device& device;
  Surface surface;
  Console console;
};
Running* g_running = nullptr;
}  // namespace

Surface& Gfx() {
  assert(g_running != nullptr);
  return g_running->surface;
}

Console& Con() {
  assert(g_running != nullptr);
  return g_running->console;
}

Device& ActiveDevice() {
  assert(g_running != nullptr);
  g_running->console.SettleQuietPolls();
  return g_running->device;
}

int RunProgram(Device& device, const std::function<void()>& main_routine) {
  auto running = std::make_unique<Running>(device);
  g_running = running.get();
  // Declared after `running` and so destroyed before it: the pointer is cleared first, also when a
  // RunStop passes through.
  struct Unbind {
    ~Unbind() { g_running = nullptr; }
  } unbind;
  ExitProc = nullptr;
  ResetGraphicsState();
  ResetPcxKit();
  device.Attach(running->surface);
  int exit_code = 0;
  try {
    main_routine();
  } catch (const ProgramEnd& end) {
    exit_code = end.exit_code;
  }
  RunExitChain();
  // Settled again after the exit chain, whose handlers may have polled for keys.
  running->console.SettleQuietPolls();
  device.Finish(exit_code, running->console.keys_read());
  return exit_code;
}

}  // namespace kotir
