// The game in its window.
#include "game/game_run.h"
#include "platform/process_start.h"
#include "platform/sdl/sdl_device.h"

int main() {
  kotir::PrepareProcess();
  const std::unique_ptr<kotir::Device> device = kotir::MakeSdlDevice();
  return kotir::RunGame(*device);
}
