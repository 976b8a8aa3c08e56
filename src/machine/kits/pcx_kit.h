// The picture kit: shows a 16-colour PCX picture in its own 640 x 480 video mode.
// Every call returns 0 for success or a negative error code; a refused call changes nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kotir {

inline constexpr int pcxVGA_12 = 7;  // display type 7: VGA 640x480x16
inline constexpr int pcxText = 0;
inline constexpr int pcxGraphics = 1;

inline constexpr int pcxSuccess = 0;
inline constexpr int pcxErrOpen = -1;         // the file cannot be opened
inline constexpr int pcxErrFormat = -2;       // not a PCX picture, or damaged
inline constexpr int pcxErrUnsupported = -3;  // a PCX picture of a kind the kit cannot show
inline constexpr int pcxErrDisplay = -4;      // no such display type, or none selected
inline constexpr int pcxErrMode = -5;         // no such mode, or the display cannot show it
inline constexpr int pcxErrBuffer = -6;       // no work buffer, or one smaller than 2048 bytes
inline constexpr int pcxErrPage = -7;         // no such video page

inline constexpr size_t kPcxMinBuffer = 2048;

// The work buffer through which picture files are read; it stays the kit's until replaced.
int pcxSetBuffer(uint8_t* buffer, size_t size);
int pcxSetDisplay(int display_type);
// Graphics blanks the picture and loads the standard colours, unless already in graphics.
int pcxSetMode(int mode);
// Reads the 16-colour header palette, each value divided by 4, into 48 bytes of `palette`.
int pcxGetFilePalette(int display_type, const std::string& file, uint8_t* palette);
// Loads 16 colours of 6-bit red, green, blue from `palette` into the display.
int pcxSetDisplayPalette(const uint8_t* palette);
// Draws the picture with its top left corner at (x, y), clipped to the screen.
int pcxFileDisplay(const std::string& file, int x, int y, int page);

// Forgets buffer, display type and mode, as at the start of a run.
void ResetPcxKit();

}  // namespace kotir
