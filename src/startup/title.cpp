// The title picture through the picture kit, with its falling tone and one key; the picture is
// looked for beside the player first, then with the installed program.
#include "startup/title.h"

#include <string>

#include "game/game_state.h"
#include "platform/data_files.h"
#include "platform/pcx_kit.h"
#include "platform/platform.h"

namespace kotir {

namespace {
constexpr const char* kTitleFile = "Kotir.PCX";

void ReportKitError(const char* what) {
  Con().WriteLine(std::string(what) + std::to_string(G.PcxResult));
}
}  // namespace

void ShowTitle() {
  G.PcxResult = static_cast<int16_t>(pcxSetBuffer(G.PcxBuffer.data(), 20000));
  G.PcxResult = static_cast<int16_t>(pcxSetDisplay(pcxVGA_12));
  if (G.PcxResult != 0) {
    ReportKitError("pcxSetDisplay error: ");
    return;
  }
  G.PcxResult = static_cast<int16_t>(pcxSetMode(pcxGraphics));
  if (G.PcxResult != 0) {
    ReportKitError("pcxSetMode error: ");
    return;
  }
  // From here on every step runs: a broken picture still gets its tone, key and text mode.
  const std::string title_file = FindDataFile(kTitleFile);
  G.PcxResult = static_cast<int16_t>(pcxGetFilePalette(pcxVGA_12, title_file, G.PcxPalette.data()));
  if (G.PcxResult != 0) {
    ReportKitError("pcxGetFilePalette error: ");
  } else {
    G.PcxResult = static_cast<int16_t>(pcxSetDisplayPalette(G.PcxPalette.data()));
    if (G.PcxResult != 0) ReportKitError("pcxSetDisplayPalette error: ");
  }
  G.PcxResult = static_cast<int16_t>(pcxFileDisplay(title_file, 0, 0, 0));
  if (G.PcxResult != 0) ReportKitError("pcxFileDisplay error: ");
  for (int i = 200; i >= 1; --i) {
    Con().Sound(static_cast<uint16_t>(25 * i));
    Con().Delay(1);
    Con().NoSound();
  }
  Con().ReadKey();
  G.PcxResult = static_cast<int16_t>(pcxSetMode(pcxText));
}

}  // namespace kotir
