// Graphics start with automatic detection and the driver-path prompt, and the exit hook that
// leaves the display in text mode at every end of the program.
#include "startup/graphics_start.h"

#include <string>

#include "game/state/game_state.h"
#include "game/state/random.h"
#include "machine/kits/exit_chain.h"
#include "machine/kits/graphics.h"
#include "machine/seam/platform.h"
#include "screen/texts.h"

namespace kotir {

namespace {
constexpr size_t kMaxPathLength = 255;
constexpr int kStartFailedExitCode = 1;
}  // namespace

void InitGraphics() {
  Con().ConsoleDirectVideo = false;
  G.SavedExitProc = ExitProc;
  ExitProc = GraphExitHook;
  std::string path;
  int mode = 0;
  int code = grOk;
  do {
    int driver = Detect;
    Con().ClrScr();
    InitGraph(driver, mode, path);
    code = GraphResult();
    if (code != grOk) {
      Con().WriteLine(Text(TextId::kGraphicsError) + GraphErrorMsg(code));
      if (code != grFileNotFound) Halt(kStartFailedExitCode);
      Con().WriteLine(Text(TextId::kDriverPathPrompt));
      path = Con().ReadLine(kMaxPathLength);
      Con().WriteLine();
    }
  } while (code != grOk);
  Randomize();
  G.MaxX = static_cast<uint16_t>(Gfx().GetMaxX());
  G.MaxY = static_cast<uint16_t>(Gfx().GetMaxY());
}

void GraphExitHook() {
  ExitProc = G.SavedExitProc;
  CloseGraph();
}

}  // namespace kotir
