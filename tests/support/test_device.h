// A small in-memory device for unit tests: keys from a list, a virtual clock, a record of
// the speaker and of console text. Runs a routine inside RunProgram.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "machine/seam/device.h"
#include "machine/speaker/speaker.h"

namespace kotir::testing {

// Thrown when the program asks for a key and the list is empty.
struct KeysExhausted {};

class TestDevice : public Device {
 public:
  std::deque<KeyEvent> keys;            // fed one at a time, when the queue is empty
  int idle_polls_before_each_key = 0;   // KeyPressed polls that find nothing first
  std::deque<std::string> input_lines;  // console line input (UTF-8)
  int open_graphics_result = 0;

  // What happened.
  std::vector<SpeakerChange> speaker;  // every SetSpeaker, stamped with the clock
  uint64_t clock_frames = 0;
  std::string text;  // console output (UTF-8)
  int clears = 0;
  int open_graphics_calls = 0;
  VideoMode mode = VideoMode::Text;
  std::vector<VideoMode> mode_changes;
  int key_reads = 0;
  int polls = 0;
  int finish_code = -1;

  void Attach(const Surface& surface) override { surface_ = &surface; }
  void PollKeys(KeySink& queue) override;
  void WaitKeys(KeySink& queue) override;
  void SetSpeaker(uint16_t freq_hz) override { speaker.push_back({clock_frames, freq_hz}); }
  void Delay(uint32_t delay_ms) override { clock_frames += uint64_t{delay_ms} * kFramesPerMs; }
  TimeOfDay ReadTimeOfDay() override { return time_of_day; }
  bool has_display = true;
  bool HasDisplay() override { return has_display; }
  int OpenGraphics(const std::string&) override {
    ++open_graphics_calls;
    return open_graphics_result;
  }
  void SetVideoMode(VideoMode m) override {
    mode = m;
    mode_changes.push_back(m);
  }
  void WriteText(std::string_view utf8) override { text += utf8; }
  bool ReadLine(std::string& utf8) override;
  void ClearText() override { ++clears; }
  void BeforeKeyRead(int /*keys_read*/) override { ++key_reads; }
  void Finish(int exit_code, int /*keys_read*/) override { finish_code = exit_code; }

  const Surface* surface() const { return surface_; }
  TimeOfDay time_of_day{12, 34, 56, 78};

  // Helpers to script keys.
  void Type(std::string_view chars);
  void Extended(uint8_t scan_code) { keys.push_back({0, scan_code}); }
  void Break() { keys.push_back({0, 0}); }  // {0, 0} stands for Ctrl-Break

 private:
  void FeedOne(KeySink& queue);
  const Surface* surface_ = nullptr;
  int idle_left_ = -1;
};

// Runs `body` in a fresh run of the game (its state and the platform's as at program load) on
// `device`, or on a fresh TestDevice, and returns the exit code. What the body sees and finds
// passes through its captures; the game's state stays as the run left it.
int RunOnDevice(TestDevice& device, const std::function<void()>& body);
int RunOnDevice(const std::function<void()>& body);

// Inside a run: the screen size as graphics start records it, and a blank surface.
void FreshScreenState();

}  // namespace kotir::testing
