// The unit tests' in-memory device.
#include "support/test_device.h"

#include "game/game_run.h"
#include "game/state/game_state.h"
#include "machine/seam/platform.h"

namespace kotir::testing {

// Plays a script of keys and lines into the program. WaitKeys(), and PollKeys() when no key is
// waiting in the queue, pass one key from the front of the list through FeedOne(), which resets
// the idle count so that the next key waits anew; with the list empty they throw KeysExhausted
// instead. RunOnDevice() runs a body on such a device through RunGame().
void TestDevice::FeedOne(KeySink& queue) {
  const KeyEvent key = keys.front();
  keys.pop_front();
  idle_left_ = -1;
  if (key.ascii == 0 && key.scan == 0) {
    queue.RequestBreak();
  } else {
    queue.Push(key);
  }
}

void TestDevice::PollKeys(KeySink& queue) {
  ++polls;
  if (queue.Waiting()) return;
  if (keys.empty()) throw KeysExhausted{};
  if (idle_left_ < 0) idle_left_ = idle_polls_before_each_key;
  // With two idle polls per key, the count goes from 2 to 1 to 0 on polls that feed nothing, and
  // the third poll feeds the key.
  if (idle_left_ > 0) {
    --idle_left_;
    return;
  }
  FeedOne(queue);
}

void TestDevice::WaitKeys(KeySink& queue) {
  if (keys.empty()) throw KeysExhausted{};
  FeedOne(queue);
}

bool TestDevice::ReadLine(std::string& utf8) {
  if (input_lines.empty()) return false;
  utf8 = input_lines.front();
  input_lines.pop_front();
  return true;
}

void TestDevice::Type(std::string_view chars) {
  for (char c : chars) keys.push_back({static_cast<uint8_t>(c), 0});
}

int RunOnDevice(TestDevice& device, const std::function<void()>& body) {
  return RunGame(device, body);
}

int RunOnDevice(const std::function<void()>& body) {
  TestDevice device;
  return RunGame(device, body);
}

void FreshScreenState() {
  G.MaxX = 639;
  G.MaxY = 479;
  Gfx().Reset();
}

}  // namespace kotir::testing
