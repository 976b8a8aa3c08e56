// What a device behind the console and the surface must do: show the picture, gather keys,
// keep time, sound the speaker and carry console text. One device per run.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/system/time_of_day.h"
#include "machine/seam/keyboard.h"

namespace kotir {

class Surface;

enum class VideoMode { Text, Graphics };

// Thrown by a device that ends the run itself (the harness's script ran out, an output could
// not be written). RunProgram lets it through, so the program's exit chain does not run for it.
struct RunStop {
  int exit_code = 0;
};

class Device {
 public:
  virtual ~Device() = default;

  // Bound once before the program starts; the device shows this picture in graphics modes.
  virtual void Attach(const Surface& surface) = 0;
  // Asked once before the program starts: false when nothing will ever look at the picture
  // (no window, no page, no screenshot), so that the surface keeps its drawing state alone.
  virtual bool WantsPictures() { return true; }

  // Keys, handed to the console's queue as they arrive. PollKeys runs on every KeyPressed: it
  // hands over what has arrived without blocking (and may pace a busy poll loop). WaitKeys
  // blocks until a key or a break waits in `keys`.
  virtual void PollKeys(KeySink& keys) = 0;
  virtual void WaitKeys(KeySink& keys) = 0;
  // After a PollKeys that left no key waiting: how many of the polls after it are certain to
  // find nothing (no key can arrive before the device looks again), which the console then
  // answers itself, without a call. It names how many it answered with QuietPollsTaken, before
  // its next call of any other kind. A game's busy key loop costs a virtual call or three a
  // poll otherwise, which in the browser is most of the cost of waiting. `wanted` is how many
  // the game would take at once before it does anything else (it draws after them), or
  // kPollsOneByOne; the device may wait here while those polls fall due, and give no more.
  static constexpr uint32_t kPollsOneByOne = 0;
  virtual uint32_t QuietPolls(uint32_t /*wanted*/) { return 0; }
  virtual void QuietPollsTaken(uint32_t /*polls*/) {}

  // The speaker at the device's clock: a tone at freq_hz, or silence for 0.
  virtual void SetSpeaker(uint16_t freq_hz) = 0;
  // Waits delay_ms milliseconds of the device's clock.
  virtual void Delay(uint32_t delay_ms) = 0;

  virtual TimeOfDay ReadTimeOfDay() = 0;

  // Whether a graphics display exists at all (a window can be opened, or the harness says so).
  virtual bool HasDisplay() = 0;
  // Graphics start: 0 when graphics can be shown, or the graphics library's error code
  // (-2 no hardware, -3 driver file missing, ...). `driver_path` is the typed directory.
  virtual int OpenGraphics(const std::string& driver_path) = 0;
  virtual void SetVideoMode(VideoMode mode) = 0;

  // Console text as UTF-8 lines; ReadLine returns false at the end of the input.
  virtual void WriteText(std::string_view utf8) = 0;
  virtual bool ReadLine(std::string& utf8) = 0;
  virtual void ClearText() = 0;

  // Hooks of the harness: the program is about to read a key or a console line; `keys_read`
  // counts the key reads that have returned so far.
  virtual void BeforeKeyRead(int /*keys_read*/) {}
  virtual void BeforeLineRead(int /*keys_read*/) {}
  // The game has reached its results screen, its state final, and waits there for its key;
  // `keys_read` counts the key reads that have returned.
  virtual void GameEnded(int /*keys_read*/) {}
  // The program ends with this code (after its exit handlers ran).
  virtual void Finish(int /*exit_code*/, int /*keys_read*/) {}
};

}  // namespace kotir
