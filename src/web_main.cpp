// The game in a web page; the page starts it at the player's first key or click.
#include "game/game_run.h"
#include "platform/web/web_device.h"

int main() {
  const std::unique_ptr<kotir::Device> device = kotir::MakeWebDevice();
  return kotir::RunGame(*device);
}
