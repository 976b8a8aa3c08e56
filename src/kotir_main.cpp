// The game in its window.
#include "game/main_routine.h"
#include "platform/platform.h"
#include "platform/sdl/sdl_device.h"

int main() {
  const std::unique_ptr<kotir::Device> device = kotir::MakeSdlDevice();
  return kotir::RunProgram(*device, kotir::KotirMain);
}
