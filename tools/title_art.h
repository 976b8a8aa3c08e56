// The title picture's colours, shared by the tools that draw the title and the icons, so that
// the icons are of the same art.
#pragma once

#include <array>

#include "machine/seam/surface.h"

namespace kotir {

// The picture's own colours; they travel in the file's header.
enum Colour : int {
  kNight = 0,
  kPanel = 1,
  kGrid = 2,
  kSteel = 3,
  kDarkRed = 4,
  kRed = 5,
  kDarkGreen = 6,
  kGreen = 7,
  kBronze = 8,
  kGold = 9,
  kPaleGold = 10,
  kGrey = 11,
  kSilver = 12,
  kWhite = 13,
  kCyan = 14,
  kDeepTeal = 15,
};

inline constexpr std::array<Rgb, 16> kTitlePalette = {{
    {4, 8, 24},
    {16, 28, 64},
    {36, 56, 104},
    {72, 112, 172},
    {124, 28, 40},
    {232, 76, 72},
    {20, 100, 60},
    {76, 212, 124},
    {112, 72, 16},
    {232, 168, 36},
    {252, 224, 132},
    {140, 152, 176},
    {204, 212, 228},
    {252, 252, 252},
    {96, 200, 236},
    {20, 52, 80},
}};

}  // namespace kotir
