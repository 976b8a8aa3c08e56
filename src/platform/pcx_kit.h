// The picture kit: shows a 16-colour PCX picture in its own 640 x 480 video mode.
// Every call returns 0 for success or a negative error code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kotir {

inline constexpr int pcxVGA_12 = 7;  // display type 7: VGA 640x480x16
inline constexpr int pcxText = 0;
inline constexpr int pcxGraphics = 1;

inline constexpr int pcxSuccess = 0;
inline constexpr int pcxErrOpen = -1;       // the file cannot be opened
inline constexpr int pcxErrFormat = -2;     // not a PCX picture, or damaged
inline constexpr int pcxErrUnsupported = -3;  // a PCX picture of a kind the kit cannot show
inline constexpr int pcxErrDisplay = -4;    // no such display type, or none selected
inline constexpr int pcxErrMode = -5;       // no such mode, or the display cannot show it
inline constexpr int pcxErrBuffer = -6;     // no work buffer, or one smaller than 2048 bytes

int pcxSetBuffer(uint8_t* buffer, size_t size);
int pcxSetDisplay(int display_type);
int pcxSetMode(int mode);
// Reads the 16-colour header palette, each value divided by 4, into 48 bytes of `palette`.
int pcxGetFilePalette(int display_type, const std::string& file, uint8_t* palette);
int pcxSetDisplayPalette(const uint8_t* palette);
int pcxFileDisplay(const std::string& file, int x, int y, int page);

}  // namespace kotir
