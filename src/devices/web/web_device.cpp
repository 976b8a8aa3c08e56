// The web device: every wait of the program (a key poll, a key read, a delay) gives the
// browser its turn, so that keys arrive and the page paints; the picture goes to the canvas
// only when it has changed, at the page's next animation frame or when its key poll is due.
#include "devices/web/web_device.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/formats/utf8.h"
#include "base/system/terminal.h"
#include "base/system/time_of_day.h"
#include "devices/web/web_keys.h"
#include "devices/web/web_page.h"
#include "devices/web/web_speaker.h"
#include "machine/keys/bios_keys.h"
#include "machine/keys/key_polls.h"
#include "machine/kits/graphics.h"
#include "machine/raster/changed_rect.h"
#include "machine/seam/surface.h"

namespace kotir {

namespace {

// The key polls between two turns of the browser (see KeyPolls). Each turn wakes the page,
// and a wake costs far more than polls, so a run ends only at a drawing, which is then shown
// when its poll is due, or after some 0.6 s of polls; at the trading screen the page wakes
// once for each step of the ticker. A key ends the turn at once.
constexpr uint64_t kPollsPerLook = 65536;
constexpr uint64_t kPollsPerMark = 20000;
// Polls the console may answer by itself between two of the device's (see QuietPolls): a
// drawing among them is seen this much later, some 2.3 ms at most, well within a frame.
constexpr uint64_t kMostQuietPolls = 256;
// A key wait with a tone to keep rendering looks again this often; with none it sleeps until
// a key comes.
constexpr uint32_t kBusyLook_ms = 10;
constexpr uint32_t kIdleLook_ms = 60'000;

// The page's clock, in milliseconds since the page opened.
KeyPolls::Time Now() {
  return std::chrono::duration_cast<KeyPolls::Time>(
      std::chrono::duration<double, std::milli>(emscripten_get_now()));
}

class WebDevice final : public Device {
 public:
  explicit WebDevice(std::function<std::string()> replay_note);
  ~WebDevice() override;
  WebDevice(const WebDevice&) = delete;
  WebDevice& operator=(const WebDevice&) = delete;

  void Attach(const Surface& surface) override { surface_ = &surface; }
  void PollKeys(KeySink& keys) override;
  // No key can come before the device looks, as the page runs the program and its events by
  // turns.
  uint32_t QuietPolls(uint32_t /*wanted*/) override {
    return static_cast<uint32_t>(key_polls_.Quiet(std::min(kMostQuietPolls, polls_to_mark_ - 1)));
  }
  void QuietPollsTaken(uint32_t polls) override {
    key_polls_.Skip(polls);
    polls_to_mark_ -= polls;
  }
  void WaitKeys(KeySink& keys) override;
  void SetSpeaker(uint16_t freq_hz) override { speaker_.Set(freq_hz); }
  void Delay(uint32_t delay_ms) override;
  TimeOfDay ReadTimeOfDay() override;
  bool HasDisplay() override { return true; }
  int OpenGraphics(const std::string&) override { return grOk; }
  void SetVideoMode(VideoMode mode) override { mode_ = mode; }
  void WriteText(std::string_view utf8) override { kotir_web_write_text(utf8.data(), utf8.size()); }
  // The page has no console input; its end acts as Ctrl-Break, as at the end of a file.
  bool ReadLine(std::string&) override { return false; }
  void ClearText() override { kotir_web_clear_text(); }
  void Finish(int exit_code, int /*keys_read*/) override;

 private:
  static EM_BOOL OnKeyDown(int event_type, const EmscriptenKeyboardEvent* event, void* self);
  bool KeyDown(const EmscriptenKeyboardEvent& event);

  // One turn of the browser: at most wait_ms, less when a key comes; what has changed is
  // painted at show_at, or at once.
  void Look(uint32_t wait_ms, KeyPolls::Time show_at = {});
  void ShowIfChanged(KeyPolls::Time show_at = {});
  void TellReplayNote();
  // What differs from the picture the page was last given, which is then this one.
  PixelRect TakeChangedRect(bool graphics);
  // The part of the page's pixels that shows `changed`.
  void ToRgba(const PixelRect& changed, bool graphics);

  const Surface* surface_ = nullptr;
  VideoMode mode_ = VideoMode::Text;
  bool shown_graphics_ = false;
  uint64_t shown_version_ = 0;
  bool shown_once_ = false;
  // The picture's version the key polls saw last, and when the poll is due after which the
  // oldest drawing not yet shown was seen (zero: none, or one to show at once).
  uint64_t polled_version_ = 0;
  KeyPolls::Time drawn_due_{};
  std::array<uint8_t, size_t{kScreenWidth} * kScreenHeight> shown_pixels_{};
  std::array<Rgb, 16> shown_palette_{};
  // The picture as the page's canvases take it: converted here, where it is cheaper than in
  // the page's script.
  std::array<uint32_t, size_t{kScreenWidth} * kScreenHeight> rgba_{};

  WebSpeaker speaker_;

  KeyPolls key_polls_{kPollsPerLook};
  uint64_t polls_to_mark_ = kPollsPerMark;
  // The keys handed to the game when the page was last told of them.
  uint64_t told_keys_ = 0;
  std::function<std::string()> replay_note_;
  std::string told_note_;
};

WebDevice::WebDevice(std::function<std::string()> replay_note)
    : replay_note_(std::move(replay_note)) {
  speaker_.Open();
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_FALSE, &OnKeyDown);
}

WebDevice::~WebDevice() {
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, nullptr);
}

EM_BOOL WebDevice::OnKeyDown(int /*event_type*/, const EmscriptenKeyboardEvent* event, void* self) {
  // True keeps the browser from acting on the key as well.
  return static_cast<WebDevice*>(self)->KeyDown(*event) ? EM_TRUE : EM_FALSE;
}

bool WebDevice::KeyDown(const EmscriptenKeyboardEvent& event) {
  // The system's own combinations stay the system's.
  if (event.metaKey) return false;
  const uint16_t usage = UsageOfCodeName(event.code);
  if (usage == 0) return false;
  const KeyModifiers mods{event.shiftKey != 0, event.ctrlKey != 0, event.altKey != 0,
                          kotir_web_num_lock() != 0};
  if (usage == hid::F11 || ((usage == hid::Enter || usage == hid::KeypadEnter) && mods.alt)) {
    kotir_web_toggle_fullscreen();
    return true;
  }
  const BiosPress press = TranslatePress(usage, mods);
  std::vector<KeyEvent>& arrived = key_polls_.arrived();
  const size_t before = arrived.size();
  bool used = false;
  switch (press.kind) {
    case BiosPress::Kind::kModifier:
      return false;
    case BiosPress::Kind::kBreak:
      key_polls_.Break();
      used = true;
      break;
    case BiosPress::Kind::kKeys:
      arrived.insert(arrived.end(), press.keys.begin(), press.keys.end());
      break;
    case BiosPress::Kind::kText:
      // KeyboardEvent.key holds a printable key's character on the player's layout, and a
      // name (such as "F12" or "Dead") for every other key.
      if (CountCodePoints(event.key) == 1) AppendTextKeys(event.key, press.text_scan, arrived);
      break;
  }
  used = used || arrived.size() > before;
  if (used) kotir_web_wake();
  return used;
}

void WebDevice::Look(uint32_t wait_ms, KeyPolls::Time show_at) {
  // A look is a poll of the game's, between its answers to keys: the keys handed before it
  // have been taken, and written down by the recording over this device.
  if (key_polls_.keys_handed() != told_keys_) {
    told_keys_ = key_polls_.keys_handed();
    kotir_web_keys_taken(static_cast<double>(told_keys_));
  }
  TellReplayNote();
  speaker_.Pump();
  // A drawing due later is shown as the wait for it ends, in the same turn of the browser.
  if (show_at == KeyPolls::Time{}) ShowIfChanged();
  // Keys already here are the program's to take first; otherwise a turn, however short.
  if (!key_polls_.waiting()) kotir_web_wait(wait_ms);
  if (show_at != KeyPolls::Time{}) ShowIfChanged(show_at);
  speaker_.Pump();
}

// A replay sped up or taken over changes what the page says of it at the next look, as the
// window's title does.
void WebDevice::TellReplayNote() {
  if (!replay_note_) return;
  std::string note = replay_note_();
  if (note == told_note_) return;
  told_note_ = std::move(note);
  kotir_web_replay_note(told_note_.data(), told_note_.size());
}

void WebDevice::ShowIfChanged(KeyPolls::Time show_at) {
  const bool graphics = mode_ == VideoMode::Graphics && surface_ != nullptr;
  const uint64_t version = graphics ? surface_->version() : 0;
  // What the polls saw drawn is shown now, or by show_at.
  drawn_due_ = {};
  if (surface_ != nullptr) polled_version_ = surface_->version();
  if (shown_once_ && graphics == shown_graphics_ && version == shown_version_) return;
  const PixelRect changed = TakeChangedRect(graphics);
  shown_once_ = true;
  shown_graphics_ = graphics;
  shown_version_ = version;
  ToRgba(changed, graphics);
  kotir_web_show_picture(rgba_.data(), graphics ? 1 : 0, changed.x, changed.y, changed.w, changed.h,
                         static_cast<double>(key_polls_.polls()),
                         static_cast<double>(key_polls_.keys_handed()),
                         std::chrono::duration<double, std::milli>(show_at).count());
}

PixelRect WebDevice::TakeChangedRect(bool graphics) {
  constexpr PixelRect kWhole{0, 0, kScreenWidth, kScreenHeight};
  if (!graphics) return kWhole;
  const uint8_t* pixels = surface_->pixels();
  // A new palette or a switch of mode changes every pixel on the canvas.
  const bool whole = !shown_once_ || !shown_graphics_ || surface_->palette() != shown_palette_;
  const PixelRect changed =
      whole ? kWhole : ChangedRectSince(shown_pixels_.data(), *surface_, shown_version_);
  const auto first = static_cast<size_t>(changed.y) * kScreenWidth;
  std::copy(pixels + first, pixels + first + static_cast<size_t>(changed.h) * kScreenWidth,
            shown_pixels_.begin() + static_cast<ptrdiff_t>(first));
  shown_palette_ = surface_->palette();
  return changed;
}

void WebDevice::ToRgba(const PixelRect& changed, bool graphics) {
  // Text mode shows no picture; the text panel holds the console.
  constexpr uint32_t kOpaque = 0xFF000000;
  if (!graphics) {
    std::fill(rgba_.begin(), rgba_.end(), kOpaque);
    return;
  }
  // Bytes R, G, B, A in memory, on a little-endian machine.
  std::array<uint32_t, 16> lut{};
  // A few thousand pixels a step: unrolled, the loops would only make the download larger.
#pragma clang loop unroll(disable)
  for (size_t i = 0; i < lut.size(); ++i) {
    const Rgb& c = surface_->palette()[i];
    lut[i] = kOpaque | uint32_t{c.b} << 16 | uint32_t{c.g} << 8 | c.r;
  }
  const uint8_t* pixels = surface_->pixels();
  for (int y = changed.y; y < changed.y + changed.h; ++y) {
    const size_t at = static_cast<size_t>(y) * kScreenWidth + static_cast<size_t>(changed.x);
#pragma clang loop unroll(disable)
    for (size_t i = at; i < at + static_cast<size_t>(changed.w); ++i) {
      rgba_[i] = lut[pixels[i] & 15];
    }
  }
}

void WebDevice::PollKeys(KeySink& keys) {
  bool look = key_polls_.Poll(keys);
  if (--polls_to_mark_ == 0) {
    polls_to_mark_ = kPollsPerMark;
    kotir_web_poll_mark(static_cast<double>(key_polls_.polls()));
  }
  // Between two polls the game is never halfway through a drawing. An answer to a key is shown
  // at once (this poll looks); any other drawing ends the run, to be shown when its poll is
  // due, so that none is shown late, nor before the polls drew it.
  if (surface_ != nullptr && surface_->version() != polled_version_) {
    polled_version_ = surface_->version();
    if (key_polls_.answering_key()) {
      drawn_due_ = KeyPolls::Time{};
    } else if (drawn_due_ == KeyPolls::Time{}) {
      drawn_due_ = key_polls_.Due();
      key_polls_.EndRun();
      look = true;
    }
  }
  if (!look) return;

  const KeyPolls::Time show_at = drawn_due_;
  const KeyPolls::Time now = Now();
  const KeyPolls::Time due = key_polls_.Look(now);
  Look(static_cast<uint32_t>(
           std::chrono::round<std::chrono::milliseconds>(std::max(due - now, KeyPolls::Time{}))
               .count()),
       show_at);
  key_polls_.Deliver(keys);
}

void WebDevice::WaitKeys(KeySink& keys) {
  for (;;) {
    key_polls_.Deliver(keys);
    if (keys.Waiting()) return;
    Look(speaker_.Busy() ? kBusyLook_ms : kIdleLook_ms);
  }
}

void WebDevice::Delay(uint32_t delay_ms) {
  if (key_polls_.break_seen()) return;
  speaker_.StartDelay(delay_ms);
  // Keys pressed meanwhile wait for the next key poll, as on the PC.
  while (!key_polls_.break_seen() && !speaker_.DelayOver()) {
    ShowIfChanged();
    kotir_web_wait(speaker_.SleepMs());
  }
}

TimeOfDay WebDevice::ReadTimeOfDay() { return LocalTimeOfDay(); }

void WebDevice::Finish(int exit_code, int /*keys_read*/) {
  ShowIfChanged();
  kotir_web_finish(exit_code);
}

}  // namespace

const char* PageLanguage() { return kotir_web_page_russian() != 0 ? "ru" : "en"; }

std::unique_ptr<Device> MakeWebDevice(std::function<std::string()> replay_note) {
  return std::make_unique<WebDevice>(std::move(replay_note));
}

}  // namespace kotir
