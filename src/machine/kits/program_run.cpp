// The run of the program: it starts as the program did at load and ends through the exit chain.
#include "machine/kits/program_run.h"

#include <memory>

#include "machine/kits/exit_chain.h"
#include "machine/kits/graphics.h"
#include "machine/kits/pcx_kit.h"
#include "machine/seam/platform.h"

namespace kotir {

int RunProgram(Device& device, const std::function<void()>& main_routine) {
  auto running = std::make_unique<RunningMachine>(device);
  ExitProc = nullptr;
  ResetGraphicsState();
  ResetPcxKit();
  device.Attach(running->surface());
  int exit_code = 0;
  try {
    main_routine();
  } catch (const ProgramEnd& end) {
    exit_code = end.exit_code;
  }
  RunExitChain();
  running->console().SettleQuietPolls();
  device.Finish(exit_code, running->console().keys_read());
  return exit_code;
}

}  // namespace kotir
