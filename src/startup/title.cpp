// The title picture through the picture kit, with its falling tone and one key; the picture (in
// English a file of its own) is looked for beside the player first, then with the installed
// program.
#include "startup/title.h"

#include <string>

#include "base/files/data_files.h"
#include "game/state/game_state.h"
#include "machine/kits/pcx_kit.h"
#include "machine/seam/platform.h"
#include "screen/texts.h"

namespace kotir {

namespace {
void ReportKitError(TextId what) { Con().WriteLine(Text(what) + std::to_string(G.PcxResult)); }
}  // namespace

void ShowTitle() {
  G.PcxResult = static_cast<int16_t>(pcxSetBuffer(G.PcxBuffer.data(), 20000));
  G.PcxResult = static_cast<int16_t>(pcxSetDisplay(pcxVGA_12));
  if (G.PcxResult != 0) {
    ReportKitError(TextId::kPcxSetDisplayError);
    return;
  }
  G.PcxResult = static_cast<int16_t>(pcxSetMode(pcxGraphics));
  if (G.PcxResult != 0) {
    ReportKitError(TextId::kPcxSetModeError);
    return;
  }
  // From here on every step runs: a broken picture still gets its tone, key and text mode.
  const std::string title_file = FindDataFile(Text(TextId::kTitlePicture));
  G.PcxResult = static_cast<int16_t>(pcxGetFilePalette(pcxVGA_12, title_file, G.PcxPalette.data()));
  if (G.PcxResult != 0) {
    ReportKitError(TextId::kPcxGetFilePaletteError);
  } else {
    G.PcxResult = static_cast<int16_t>(pcxSetDisplayPalette(G.PcxPalette.data()));
    if (G.PcxResult != 0) ReportKitError(TextId::kPcxSetDisplayPaletteError);
  }
  G.PcxResult = static_cast<int16_t>(pcxFileDisplay(title_file, 0, 0, 0));
  if (G.PcxResult != 0) ReportKitError(TextId::kPcxFileDisplayError);
  for (int i = 200; i >= 1; --i) {
    Con().Sound(static_cast<uint16_t>(25 * i));
    Con().Delay(1);
    Con().NoSound();
  }
  Con().ReadKey();
  G.PcxResult = static_cast<int16_t>(pcxSetMode(pcxText));
}

}  // namespace kotir
