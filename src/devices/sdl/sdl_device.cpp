// The SDL device: every wait of the program (a key poll, a key read, a delay, a console line)
// pumps SDL's events and presents the picture when it has changed, at most once a frame.
#include "devices/sdl/sdl_device.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "base/messages/messages.h"
#include "base/system/terminal.h"
#include "base/system/time_of_day.h"
#include "desktop/bench_log.h"
#include "desktop/xdg_dirs.h"
#include "devices/sdl/chatter_filter.h"
#include "devices/sdl/screenshot.h"
#include "devices/sdl/sdl_keys.h"
#include "devices/sdl/sdl_speaker.h"
#include "devices/sdl/sdl_window.h"
#include "machine/keys/key_polls.h"
#include "machine/kits/graphics.h"
#include "machine/seam/surface.h"

namespace kotir {

namespace {

using Clock = std::chrono::steady_clock;

KeyPolls::Time PaceTime(Clock::time_point t) {
  return std::chrono::duration_cast<KeyPolls::Time>(t.time_since_epoch());
}
Clock::time_point ClockTime(KeyPolls::Time t) {
  return Clock::time_point(std::chrono::duration_cast<Clock::duration>(t));
}

constexpr const char* kWindowTitle = "КОТИРОВАЛЬЩИК";

// The key polls between two looks at the events (see KeyPolls): 20000 polls take about
// 0.18 s, and every look wakes the program, so there are only some 13 a second. What the game
// draws within a run of polls is shown when its poll is due, so the ticker keeps its pace.
constexpr uint64_t kPollsPerLook = 8192;

// A wait looks again at least this often: SDL turns SIGINT and SIGTERM into a quit event only
// when it pumps, and neither its wait nor ours wakes for a signal.
constexpr uint32_t kIdleLook_ms = 50;
constexpr uint32_t kNever = UINT32_MAX;

// Before the window is destroyed, the events on their way to it get this long to arrive.
constexpr int kLastLooks = 5;
constexpr uint32_t kLastLook_ms = 10;

// A hang-up (the terminal closed, the session ended) ends the program as SIGTERM does, with
// the exit chain run and the display given back; the handler only leaves a mark for the next
// look at the events.
volatile std::sig_atomic_t g_hangup = 0;
extern "C" void OnHangup(int /*signal*/) { g_hangup = 1; }

// SDL's own messages, as the port's: one line each on standard error.
void LogSdlMessage(void* /*userdata*/, int /*category*/, SDL_LogPriority /*priority*/,
                   const char* message) {
  std::string line = "kotir: SDL: ";
  for (const char* p = message; *p != 0; ++p) line += (*p == '\n' || *p == '\r') ? ' ' : *p;
  std::fprintf(stderr, "%s\n", line.c_str());
}

// Without a display SDL 2.26 falls back on its offscreen driver, which shows nothing; that and
// its other invisible drivers count only when asked for by name.
bool IsDisplay(const char* video_driver) {
  if (video_driver == nullptr) return false;
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  if (asked != nullptr && SDL_strcasecmp(asked, video_driver) == 0) return true;
  for (const char* invisible : {"offscreen", "dummy", "evdev"}) {
    if (SDL_strcasecmp(video_driver, invisible) == 0) return false;
  }
  return true;
}

// The window's scale mode and starting size for the saved or given scale.
WindowConfig WindowConfigFor(const WindowScale& scale) {
  WindowConfig config;
  switch (scale.kind) {
    case WindowScale::Kind::kAuto:
      config.scale_mode = ScaleMode::kFill;
      break;
    case WindowScale::Kind::kWhole:
      config.scale = scale.factor;
      break;
    case WindowScale::Kind::kFit:
      config.scale_mode = ScaleMode::kFit;
      break;
  }
  return config;
}

class SdlDevice final : public Device {
 public:
  explicit SdlDevice(SdlDeviceOptions options);
  ~SdlDevice() override { Shutdown(); }

  void Attach(const Surface& surface) override { surface_ = &surface; }
  void PollKeys(KeySink& keys) override;
  uint32_t QuietPolls(uint32_t wanted) override;
  void QuietPollsTaken(uint32_t polls) override;
  void WaitKeys(KeySink& keys) override;
  void SetSpeaker(uint16_t freq_hz) override;
  void Delay(uint32_t delay_ms) override;
  TimeOfDay ReadTimeOfDay() override { return LocalTimeOfDay(); }
  bool HasDisplay() override { return video_up_; }
  int OpenGraphics(const std::string&) override { return video_up_ ? grOk : grNotDetected; }
  void SetVideoMode(VideoMode mode) override;
  void WriteText(std::string_view utf8) override { WriteStdout(utf8); }
  bool ReadLine(std::string& utf8) override;
  void ClearText() override { ClearTerminal(); }
  void Finish(int /*exit_code*/, int /*keys_read*/) override { Shutdown(); }

 private:
  void Shutdown();

  // Events: handled into key_polls_, then handed to the queue.
  void HandleEvent(const SDL_Event& event);
  void DrainEvents();
  void WaitEvents(uint32_t timeout_ms);
  void Deliver(KeySink& keys);

  // The window must be drawn whole at the next present.
  void Invalidate();
  bool NeedsPresent() const;
  uint32_t MsUntilPresentDue() const;
  void PresentIfDue();
  void TakeScreenshot();
  void ToggleFullscreen();
  void ToggleMute();
  void UpdateTitle();
  // The sound device has finished opening (or failed): what its libraries said may go.
  void SoundDeviceOpened();

  SdlDeviceOptions options_;
  bool fullscreen_ = false;
  bool muted_ = false;               // the sound as the player last switched it
  bool fullscreen_pending_ = false;  // to be asked for once the window is shown
#ifndef _WIN32
  struct sigaction previous_hangup_ {};
  bool hangup_handled_ = false;
#endif
  // Standard error set aside from SDL's start until the sound device is open.
  std::optional<ChatterFilter> quiet_;

  bool sdl_up_ = false;
  bool video_up_ = false;
  bool shut_down_ = false;
  const Surface* surface_ = nullptr;
  VideoMode mode_ = VideoMode::Text;

  SdlWindow window_;
  std::string title_note_;
  bool shown_graphics_ = false;
  uint64_t checked_version_ = 0;  // the surface's version a key poll last looked at
  uint64_t shown_version_ = 0;
  bool force_present_ = false;
  Clock::time_point last_present_{};
  // Not before: when the poll that drew the picture waiting to be shown was due.
  Clock::time_point show_at_{};
  // The picture waiting holds the game's answer to a key: it is shown as soon as a frame may.
  bool answer_waiting_ = false;

  SdlSpeaker speaker_;
  uint16_t freq_hz_ = 0;  // as the game last set the speaker

  KeyTranslator translator_;
  KeyPolls key_polls_{kPollsPerLook};
  StdinLines stdin_lines_;

  BenchLog bench_;
};

SdlDevice::SdlDevice(SdlDeviceOptions options)
    : options_(std::move(options)),
      fullscreen_(options_.settings.fullscreen),
      muted_(options_.settings.mute) {
  // Installed first, so that no hang-up from here on kills the program unwound; one that
  // was ignored when the program started (nohup) stays ignored.
#ifndef _WIN32
  if (sigaction(SIGHUP, nullptr, &previous_hangup_) == 0 &&
      previous_hangup_.sa_handler != SIG_IGN) {
    struct sigaction hangup {};
    hangup.sa_handler = OnHangup;
    sigemptyset(&hangup.sa_mask);
    hangup.sa_flags = SA_RESTART;
    hangup_handled_ = sigaction(SIGHUP, &hangup, nullptr) == 0;
  }
#endif
  SDL_LogSetOutputFunction(LogSdlMessage, nullptr);
  SdlWindow::SetHints();
  // The events subsystem installs SDL's SIGINT and SIGTERM handlers, which become quit events.
#ifdef _WIN32
  // The program's own main, not SDL's: SDL is told that the program started as it should.
  SDL_SetMainReady();
#endif
  if (SDL_Init(SDL_INIT_EVENTS) != 0) {
    std::fprintf(stderr, "kotir: SDL: %s\n", SDL_GetError());
    return;
  }
  sdl_up_ = true;
  // The display and sound libraries complain on standard error of what they do not find.
  quiet_.emplace();
  video_up_ = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
  if (!video_up_) {
    std::fprintf(stderr, "kotir: %s\n", Tr("no display (%s)", {SDL_GetError()}).c_str());
  } else if (!IsDisplay(SDL_GetCurrentVideoDriver())) {
    std::fprintf(stderr, "kotir: %s\n", Tr("no display"));
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    video_up_ = false;
  }
  // Muted, no sound device is even looked for; the speaker keeps its timing silently.
  if (options_.settings.mute) {
    quiet_.reset();
    return;
  }
  // Opening the sound device takes as long as making the window, or longer with a sound
  // server; it runs meanwhile, from here on, when the video no longer changes SDL's hints.
  // What its libraries say is set aside until it is open (SoundDeviceOpened).
  speaker_.OpenInBackground();
}

void SdlDevice::Shutdown() {
  if (shut_down_) return;
  shut_down_ = true;
  speaker_.Close();
  quiet_.reset();
  if (window_.is_open()) {
    // SDL 2.26 on X11 wakes its own waits by sending the window an event over a second
    // connection; one sent during the last key wait may reach the server after the window is
    // destroyed, and that X error ends the program with 1 at SDL_Quit. Such an event gets
    // ample time to arrive before the window goes.
    bench_.Flush();
    for (int look = 0; look < kLastLooks; ++look) {
      SDL_PumpEvents();
      SDL_Delay(kLastLook_ms);
    }
  }
  window_.Close();
  bench_.Close();
  if (sdl_up_) SDL_Quit();
#ifndef _WIN32
  if (hangup_handled_) sigaction(SIGHUP, &previous_hangup_, nullptr);
#endif
}

void SdlDevice::SetVideoMode(VideoMode mode) {
  mode_ = mode;
  if (mode != VideoMode::Graphics || window_.is_open() || !video_up_) return;
  bool opened = false;
  {
    const ChatterFilter quiet;
    opened = window_.Open(kWindowTitle, WindowConfigFor(options_.settings.scale));
  }
  if (!opened) {
    std::fprintf(stderr, "kotir: %s\n",
                 Tr("cannot open the window (%s)", {SDL_GetError()}).c_str());
    video_up_ = false;
    return;
  }
  // A window manager may drop a fullscreen request for a window it is still taking on; the
  // request waits for the window's first exposure, when it has surely been taken on.
  fullscreen_pending_ = fullscreen_;
  UpdateTitle();
  if (options_.window_opened) options_.window_opened();
  SDL_StartTextInput();
  bench_.Note(window_.drawn_by());
  Invalidate();
}

void SdlDevice::Invalidate() {
  window_.Invalidate();
  force_present_ = true;
}

void SdlDevice::HandleEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      key_polls_.Break();
      return;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          key_polls_.Break();
          break;
        case SDL_WINDOWEVENT_DISPLAY_CHANGED:
          window_.UpdateFramePeriod();
          Invalidate();
          break;
        case SDL_WINDOWEVENT_EXPOSED:
          if (fullscreen_pending_) {
            fullscreen_pending_ = false;
            window_.ToggleFullscreen();
          }
          Invalidate();
          break;
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          Invalidate();
          break;
        default:
          break;
      }
      return;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      Invalidate();
      return;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_TEXTINPUT: {
      std::vector<KeyEvent>& arrived = key_polls_.arrived();
      const size_t before = arrived.size();
      switch (translator_.Translate(event, arrived)) {
        case KeyCommand::kBreak:
          key_polls_.Break();
          break;
        case KeyCommand::kToggleFullscreen:
          ToggleFullscreen();
          break;
        case KeyCommand::kScreenshot:
          TakeScreenshot();
          break;
        case KeyCommand::kToggleMute:
          ToggleMute();
          break;
        case KeyCommand::kNone:
          break;
      }
      for (size_t i = before; i < arrived.size(); ++i) bench_.Key(arrived[i]);
      return;
    }
    default:
      return;
  }
}

void SdlDevice::DrainEvents() {
  if (g_hangup != 0) {
    g_hangup = 0;
    key_polls_.Break();
  }
  window_.RestoreTitleIfDue();
  UpdateTitle();
  if (!sdl_up_) return;
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) HandleEvent(event);
}

void SdlDevice::WaitEvents(uint32_t timeout_ms) {
  bench_.Flush();
  if (!sdl_up_) return;
  // On X11 the window waits on the display's connection itself, and SDL pumps only when
  // there is something to pump: a wait of SDL's own costs a dozen system calls.
  if (window_.waits_for_input()) {
    if (window_.WaitForInput(timeout_ms)) DrainEvents();
    return;
  }
  // Always a real event: in SDL 2.26 a wait without one leaves a marker in the queue that
  // hides the next event from the following poll.
  SDL_Event event;
  const int timeout = static_cast<int>(std::min(timeout_ms, kIdleLook_ms));
  if (SDL_WaitEventTimeout(&event, timeout) != 0) HandleEvent(event);
  DrainEvents();
}

void SdlDevice::Deliver(KeySink& keys) {
  if (!key_polls_.waiting()) return;  // on every key poll: keep it cheap
  key_polls_.Deliver(keys);
  // The player waits for what the key does: nothing drawn before it is held back.
  show_at_ = {};
}

bool SdlDevice::NeedsPresent() const {
  if (!window_.is_open()) return false;
  if (force_present_) return true;
  const bool graphics = mode_ == VideoMode::Graphics && surface_ != nullptr;
  if (graphics != shown_graphics_) return true;
  return graphics && surface_->version() != shown_version_;
}

uint32_t SdlDevice::MsUntilPresentDue() const {
  if (!NeedsPresent()) return kNever;
  const auto left = std::max(last_present_ + window_.frame_period(), show_at_) - Clock::now();
  if (left <= Clock::duration::zero()) return 0;
  return static_cast<uint32_t>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

void SdlDevice::PresentIfDue() {
  window_.RestoreTitleIfDue();
  if (MsUntilPresentDue() != 0) return;
  const bool graphics = mode_ == VideoMode::Graphics && surface_ != nullptr;
  window_.Present(graphics ? surface_ : nullptr);
  last_present_ = Clock::now();
  show_at_ = {};
  answer_waiting_ = false;
  shown_graphics_ = graphics;
  shown_version_ = graphics ? surface_->version() : 0;
  force_present_ = false;
  bench_.Present(shown_version_);
}

void SdlDevice::TakeScreenshot() {
  // Only the picture on screen; in text mode the window is black.
  if (mode_ != VideoMode::Graphics || surface_ == nullptr) return;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  LocalTime(now, local);
  const Screenshot shot = SaveScreenshot(PicturesFolder(ProcessEnv), local, *surface_);
  if (shot.saved) {
    std::fprintf(stderr, "kotir: %s\n", Tr("screenshot %s", {shot.path.string()}).c_str());
    window_.FlashTitle(shot.path.filename().string());
  } else {
    std::fprintf(stderr, "kotir: %s\n", Tr("no screenshot: %s", {shot.error}).c_str());
    window_.FlashTitle(Tr("no screenshot"));
  }
}

void SdlDevice::ToggleMute() {
  muted_ = !muted_;
  if (options_.mute_switched) options_.mute_switched(muted_);
  // A run started muted opened no sound device: its sound comes at the next start.
  if (!muted_ && options_.settings.mute) {
    window_.FlashTitle(Tr("sound on from the next start"));
    return;
  }
  speaker_.SetMuted(muted_);
  window_.FlashTitle(muted_ ? Tr("sound off") : Tr("sound on"));
}

void SdlDevice::ToggleFullscreen() {
  if (!window_.is_open()) return;
  if (fullscreen_pending_) {
    fullscreen_pending_ = false;
  } else {
    window_.ToggleFullscreen();
  }
  Invalidate();
  fullscreen_ = !fullscreen_;
  if (options_.fullscreen_switched) options_.fullscreen_switched(fullscreen_);
}

void SdlDevice::UpdateTitle() {
  if (!options_.title_note || !window_.is_open()) return;
  std::string note = options_.title_note();
  if (note == title_note_) return;
  title_note_ = std::move(note);
  window_.Retitle(title_note_.empty() ? std::string(kWindowTitle)
                                      : std::string(kWindowTitle) + " · " + title_note_);
}

void SdlDevice::SoundDeviceOpened() {
  if (quiet_ && !speaker_.opening()) quiet_.reset();
}

void SdlDevice::PollKeys(KeySink& keys) {
  if (key_polls_.waiting()) show_at_ = {};
  // Keys that came while the device slept through the polls before: their look has waited.
  const bool waited = key_polls_.HeldForNext();
  const bool look = key_polls_.Poll(keys);
  bench_.Poll(key_polls_.polls());
  // What the game has just drawn is shown at once, not at the next look: between two polls
  // the game is never halfway through a drawing.
  if (surface_ != nullptr && surface_->version() != checked_version_) {
    checked_version_ = surface_->version();
    // An answer to a key is shown as soon as a frame may; any other drawing when its poll is
    // due, the earliest still waiting setting the time, so that none is shown late.
    if (key_polls_.answering_key()) {
      answer_waiting_ = true;
      show_at_ = {};
      bench_.Answer(checked_version_);
    } else if (!answer_waiting_ && show_at_ == Clock::time_point{}) {
      show_at_ = ClockTime(key_polls_.Due());
    }
    PresentIfDue();
  }
  if (!look) return;
  PresentIfDue();
  speaker_.Idle();

  const Clock::time_point due = ClockTime(key_polls_.Look(PaceTime(Clock::now())));
  if (waited) return;
  // The wait also ends when a frame falls due, and then sleeps on; with no time to sleep, it
  // only looks. Only a key (or a break) ends it early.
  auto ahead = std::chrono::round<std::chrono::milliseconds>(due - Clock::now()).count();
  for (;;) {
    WaitEvents(std::min(static_cast<uint32_t>(std::max<int64_t>(ahead, 0)), MsUntilPresentDue()));
    PresentIfDue();
    ahead = std::chrono::round<std::chrono::milliseconds>(due - Clock::now()).count();
    if (ahead <= 0 || key_polls_.waiting()) break;
  }
  Deliver(keys);
}

uint32_t SdlDevice::QuietPolls(uint32_t wanted) {
  // Polled one at a time, the game may draw at any poll: each run of polls is looked at.
  if (wanted == kPollsOneByOne) return 0;
  PresentIfDue();
  speaker_.Idle();
  // One wake for the polls up to the game's next drawing, or for a key, instead of one for
  // each run of polls; frames still due are shown on the way.
  const auto now = [] { return PaceTime(Clock::now()); };
  const auto wait = [this](KeyPolls::Time until) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(ClockTime(until) - Clock::now());
    WaitEvents(
        std::min(static_cast<uint32_t>(std::max<int64_t>(left.count(), 0)), MsUntilPresentDue()));
    PresentIfDue();
  };
  return static_cast<uint32_t>(key_polls_.SleepThrough(wanted, now, wait));
}

void SdlDevice::QuietPollsTaken(uint32_t polls) {
  const uint64_t before = key_polls_.polls();
  key_polls_.Skip(polls);
  bench_.PollsSkipped(before, key_polls_.polls());
}

void SdlDevice::WaitKeys(KeySink& keys) {
  for (;;) {
    DrainEvents();
    PresentIfDue();
    Deliver(keys);
    if (keys.Waiting()) return;
    speaker_.Idle();
    WaitEvents(std::min(kIdleLook_ms, MsUntilPresentDue()));
  }
}

void SdlDevice::SetSpeaker(uint16_t freq_hz) {
  // A picture drawn before its tone is on screen before the tone starts: the title's falling
  // tone comes with the title, whenever the sound device finishes opening.
  PresentIfDue();
  speaker_.Set(freq_hz);
  freq_hz_ = freq_hz;
  SoundDeviceOpened();
}

void SdlDevice::Delay(uint32_t delay_ms) {
  if (key_polls_.break_seen()) return;
  speaker_.StartDelay(delay_ms);
  SoundDeviceOpened();
  if (freq_hz_ != 0 && delay_ms != 0) {
    const bool graphics = mode_ == VideoMode::Graphics && surface_ != nullptr;
    bench_.Tone(freq_hz_, shown_graphics_ ? shown_version_ : 0, graphics ? surface_->version() : 0);
  }
  // Events are pumped all through a long delay, so the desktop never takes the window for
  // hung; keys pressed meanwhile wait for the next key poll.
  DrainEvents();
  PresentIfDue();
  while (!key_polls_.break_seen() && !speaker_.DelayOver()) {
    WaitEvents(std::min(speaker_.SleepMs(), MsUntilPresentDue()));
    PresentIfDue();
  }
}

bool SdlDevice::ReadLine(std::string& utf8) {
  for (;;) {
    DrainEvents();
    PresentIfDue();
    if (key_polls_.break_seen()) return false;
    switch (
        stdin_lines_.Read(static_cast<int>(std::min(kIdleLook_ms, MsUntilPresentDue())), utf8)) {
      case StdinLines::Status::kLine:
        return true;
      case StdinLines::Status::kEnd:
        return false;
      case StdinLines::Status::kNothingYet:
        break;
    }
  }
}

}  // namespace

bool CopyToClipboard(const std::string& text_utf8) {
  return SDL_WasInit(SDL_INIT_VIDEO) != 0 && SDL_SetClipboardText(text_utf8.c_str()) == 0;
}

std::unique_ptr<Device> MakeSdlDevice(SdlDeviceOptions options) {
  return std::make_unique<SdlDevice>(std::move(options));
}

}  // namespace kotir
