// Starting and closing graphics, and the library's error texts.
#pragma once

#include <string>

namespace kotir {

inline constexpr int Detect = 0;
inline constexpr int grOk = 0;
inline constexpr int grNoInitGraph = -1;
inline constexpr int grNotDetected = -2;
inline constexpr int grFileNotFound = -3;
inline constexpr int grInvalidDriver = -4;

// The driver file that graphics start looks for on VGA hardware.
inline constexpr const char* kDriverFileName = "EGAVGA.BGI";

// Detects the hardware (driver Detect) and opens the 640 x 480 16-colour mode; `path` is the
// directory of the driver file, empty for the current one. The outcome is read by GraphResult.
void InitGraph(int& driver, int& mode, const std::string& path);
// The result of the last graphics start; reading it resets it to grOk.
int GraphResult();
std::string GraphErrorMsg(int code);
// Back to text mode; does nothing when graphics is not open.
void CloseGraph();
bool GraphicsOpen();

// Graphics as at the start of a run: closed, no result pending.
void ResetGraphicsState();

}  // namespace kotir
