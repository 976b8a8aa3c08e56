// Graphics start on the active device.
#include "machine/kits/graphics.h"

#include "machine/seam/device.h"
#include "machine/seam/platform.h"
#include "machine/seam/surface.h"

namespace kotir {

namespace {
// One a thread, as each thread runs a program of its own.
thread_local int g_result = grOk;
thread_local bool g_open = false;
thread_local std::string g_driver_file = kDriverFileName;  // the file the last start looked for

// An empty path must return early, as back() needs at least one character. "C:\BGI" gives
// "C:\BGI\EGAVGA.BGI"; a path already ending in either slash gets no second one.
std::string DriverFileIn(const std::string& path) {
  if (path.empty()) return kDriverFileName;
  const char last = path.back();
  return path + (last == '\\' || last == '/' ? "" : "\\") + kDriverFileName;
}
}  // namespace

void InitGraph(int& driver, int& mode, const std::string& path) {
  // Stored before the attempt, so that GraphErrorMsg can name the file after a failed start too.
  g_driver_file = DriverFileIn(path);
  const int code = ActiveDevice().OpenGraphics(path);
  // On failure `driver` takes the error code, while `mode`, the surface and g_open stay as they
  // were.
  if (code != grOk) {
    g_result = code;
    driver = code;
    return;
  }
  constexpr int kVgaDriver = 9, kVgaHiMode = 2;
  driver = kVgaDriver;
  mode = kVgaHiMode;
  Gfx().Reset();
  ActiveDevice().SetVideoMode(VideoMode::Graphics);
  g_open = true;
  g_result = grOk;
}

// A second call in a row gives grOk, so a caller that both tests the code and passes it to
// GraphErrorMsg must keep it.
int GraphResult() {
  const int result = g_result;
  g_result = grOk;
  return result;
}

// Works from `code` alone, not from g_result; only -3 and -4 also depend on the thread's last
// InitGraph. A code without a case, such as -15, gives "Graphics error (-15)".
std::string GraphErrorMsg(int code) {
  switch (code) {
    case 0:
      return "No error";
    case -1:
      return "(BGI) graphics not installed";
    case -2:
      return "Graphics hardware not detected";
    case -3:
      return "Device driver file not found (" + g_driver_file + ")";
    case -4:
      return "Invalid device driver file (" + g_driver_file + ")";
    case -5:
      return "Not enough memory to load driver";
    case -6:
      return "Out of memory in scan fill";
    case -7:
      return "Out of memory in flood fill";
    case -8:
      return "Font file not found ()";
    case -9:
      return "Not enough memory to load font";
    case -10:
      return "Invalid graphics mode for selected driver";
    case -11:
      return "Graphics error";
    case -12:
      return "Graphics I/O error";
    case -13:
      return "Invalid font file ()";
    case -14:
      return "Invalid font number";
    case -18:
      return "Invalid version";
    default:
      return "Graphics error (" + std::to_string(code) + ")";
  }
}

void CloseGraph() {
  if (!g_open) return;
  g_open = false;
  ActiveDevice().SetVideoMode(VideoMode::Text);
}

bool GraphicsOpen() { return g_open; }

// Unlike CloseGraph, this sends the device no mode change; RunProgram calls it before attaching
// the new surface.
void ResetGraphicsState() {
  g_result = grOk;
  g_open = false;
  g_driver_file = kDriverFileName;
}

}  // namespace kotir
