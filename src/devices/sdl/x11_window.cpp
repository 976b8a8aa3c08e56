// The window's X11 side, through the display and window that SDL hands out.
#include "devices/sdl/x11_window.h"

#include <SDL_syswm.h>

#include <algorithm>
#include <chrono>
#include <cstdint>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#endif

#include "base/formats/utf8.h"

namespace kotir {

namespace {

constexpr char kEscape = '\x1b';

// The ISO 8859-5 byte of a code point, or 0 when it has none in the right half.
unsigned char Iso8859_5(char32_t cp) {
  // U+0410 to U+044F map in one run to 0xB0 to 0xEF: U+0416 gives 0x16 - 0x10 + 0xB0 = 0xB6.
  if (cp >= 0x0410 && cp <= 0x044F) return static_cast<unsigned char>(cp - 0x0410 + 0xB0);
  // U+040D is left out because its place, 0xAD, is the soft hyphen's.
  if ((cp >= 0x0401 && cp <= 0x040C) || cp == 0x040E || cp == 0x040F) {
    return static_cast<unsigned char>(cp - 0x0400 + 0xA0);
  }
  // Likewise U+045D is left out, as 0xFD is the section sign's.
  if ((cp >= 0x0451 && cp <= 0x045C) || cp == 0x045E || cp == 0x045F) {
    return static_cast<unsigned char>(cp - 0x0450 + 0xF0);
  }
  switch (cp) {
    case 0x00A0:
      return 0xA0;
    case 0x00AD:
      return 0xAD;
    case 0x00A7:
      return 0xFD;
    case 0x2116:
      return 0xF0;
    default:
      return 0;
  }
}

}  // namespace

std::string CompoundText(std::string_view utf8) {
  // The right half starts as Latin-1's; a segment of another set starts by designating it.
  enum class Right { kLatin1, kCyrillic } right = Right::kLatin1;
  // Writes ESC, '-' and the set's final byte, but only when the set changes, so a run of letters
  // from one set carries a single escape. `right` must change nowhere else, or bytes would be read
  // in the wrong set.
  const auto designate = [&](std::string& out, Right set) {
    if (right == set) return;
    out += kEscape;
    out += '-';
    out += set == Right::kLatin1 ? 'A' : 'L';
    right = set;
  };
  std::string out;
  size_t at = 0;
  while (at < utf8.size()) {
    // The call moves `at` past what it read; nothing else in the loop advances it.
    const char32_t cp = NextCodePointOrReplacement(utf8, at);
    // ASCII lies in the left half, which no designation here touches, so a space between two
    // Cyrillic words costs no escape.
    if ((cp >= 0x20 && cp < 0x7F) || cp == '\t' || cp == '\n') {
      out += static_cast<char>(cp);
      continue;
    }
    const unsigned char cyrillic = Iso8859_5(cp);
    // Characters that both sets have stay in the current one: a section sign is 0xFD after
    // Cyrillic text but 0xA7 after Latin-1. Only a code point above 0xFF forces the change to
    // Cyrillic.
    if (cyrillic != 0 && (right == Right::kCyrillic || cp > 0xFF)) {
      designate(out, Right::kCyrillic);
      out += static_cast<char>(cyrillic);
    } else if (cp >= 0xA0 && cp <= 0xFF) {
      designate(out, Right::kLatin1);
      out += static_cast<char>(cp);
    } else {
      out += '?';
    }
  }
  return out;
}

#if defined(SDL_VIDEO_DRIVER_X11)

void X11Window::Bind(SDL_Window* window) {
  // The old context and segment belong to the old display, so they go before the handles are
  // replaced.
  Unbind();
  SDL_SysWMinfo info;
  // SDL reads the version from the caller's struct and fails the query if it isn't filled in.
  SDL_VERSION(&info.version);
  if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE ||
      info.subsystem != SDL_SYSWM_X11) {
    return;
  }
  Display* display = info.info.x11.display;
  display_ = display;
  window_ = info.info.x11.window;
  compound_text_ = XInternAtom(display, "COMPOUND_TEXT", False);
  utf8_string_ = XInternAtom(display, "UTF8_STRING", False);
  net_wm_icon_name_ = XInternAtom(display, "_NET_WM_ICON_NAME", False);
  net_frame_extents_ = XInternAtom(display, "_NET_FRAME_EXTENTS", False);
}

// Kept on the heap as one object: the image holds the segment's address, so the two must not be
// moved or copied.
struct X11Window::SharedImage {
  XShmSegmentInfo segment{};  // the image's, which points at it
  XImage* image = nullptr;
};

namespace {

// A global, because Xlib's error handler is given no pointer of the caller's.
bool attach_refused = false;

int NoteAttachRefused(Display* /*display*/, XErrorEvent* /*error*/) {
  attach_refused = true;
  return 0;
}

}  // namespace

// The shared image and the context are freed first, as both need display_. Clearing
// sharing_refused_ lets the next window try shared memory again.
void X11Window::Unbind() {
  FreeShared();
  if (gc_ != nullptr) XFreeGC(static_cast<Display*>(display_), static_cast<GC>(gc_));
  gc_ = nullptr;
  visual_ = nullptr;
  display_ = nullptr;
  window_ = 0;
  sharing_refused_ = false;
}

// Makes the context once and keeps it until Unbind. Only depths 24 and 32 pass, in keeping with
// the 32-bit pixels that both drawing ways use. A failure isn't remembered, so each later call
// asks the server again.
bool X11Window::MakeGc() {
  if (gc_ != nullptr) return true;
  auto* display = static_cast<Display*>(display_);
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(display, window_, &attributes) == 0 ||
      (attributes.depth != 24 && attributes.depth != 32)) {
    return false;
  }
  visual_ = attributes.visual;
  depth_ = attributes.depth;
  gc_ = XCreateGC(display, window_, 0, nullptr);
  return gc_ != nullptr;
}

void X11Window::FreeShared() {
  if (shared_ == nullptr) return;
  // A non-null shmaddr means that the server has attached the segment; SharedPixels clears it
  // before coming here after a refused attach.
  if (shared_->segment.shmaddr != nullptr) {
    // The server keeps its own mapping until it has done the puts before the detach.
    XShmDetach(static_cast<Display*>(display_), &shared_->segment);
    XFlush(static_cast<Display*>(display_));
    shmdt(shared_->segment.shmaddr);
  }
  if (shared_->image != nullptr) {
    // Neither the segment nor its description is the image's to free.
    shared_->image->data = nullptr;
    shared_->image->obdata = nullptr;
    XDestroyImage(shared_->image);
  }
  delete shared_;
  shared_ = nullptr;
}

// Returns the pixels to draw into, kept from call to call while the size stays the same. `fresh`
// is true only for a new segment, which holds nothing drawn yet, so the caller must fill all of
// it. On null, `pitch` is left as it was.
void* X11Window::SharedPixels(int width, int height, int& pitch, bool& fresh) {
  fresh = false;
  if (display_ == nullptr || sharing_refused_ || width <= 0 || height <= 0) return nullptr;
  if (shared_ != nullptr && shared_->image->width == width && shared_->image->height == height) {
    pitch = shared_->image->bytes_per_line;
    return shared_->image->data;
  }
  FreeShared();
  auto* display = static_cast<Display*>(display_);
  if (!MakeGc() || XShmQueryExtension(display) == False) {
    // Refusal is remembered until Unbind, so that later calls don't repeat the round trips.
    sharing_refused_ = true;
    return nullptr;
  }
  shared_ = new SharedImage;
  XShmSegmentInfo& segment = shared_->segment;
  shared_->image = XShmCreateImage(display, static_cast<Visual*>(visual_), depth_, ZPixmap, nullptr,
                                   &segment, width, height);
  if (shared_->image == nullptr || shared_->image->bits_per_pixel != 32) {
    FreeShared();
    sharing_refused_ = true;
    return nullptr;
  }
  // For 1280 x 960 at 32 bits a pixel, a line is 5120 bytes and the segment 4,915,200.
  const auto bytes = static_cast<size_t>(shared_->image->bytes_per_line) * height;
  segment.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  void* at = segment.shmid >= 0 ? shmat(segment.shmid, nullptr, 0) : nullptr;
  if (reinterpret_cast<intptr_t>(at) == -1) at = nullptr;  // shmat's failure
  bool attached = false;
  if (at != nullptr) {
    segment.shmaddr = shared_->image->data = static_cast<char*>(at);
    segment.readOnly = False;
    // A server on another machine refuses the segment with an error, which would otherwise end
    // the program (SDL's handler); the requests before are answered under the handler before.
    XSync(display, False);
    attach_refused = false;
    auto* const before = XSetErrorHandler(NoteAttachRefused);
    XShmAttach(display, &segment);
    // Waits for the server's answer while the handler is still in place; an error arriving after
    // the handler is put back would go to the earlier one.
    XSync(display, False);
    XSetErrorHandler(before);
    attached = !attach_refused;
  }
  // Gone once both sides have let go of it, however the program ends.
  if (segment.shmid >= 0) shmctl(segment.shmid, IPC_RMID, nullptr);
  if (!attached) {
    // Let go here and cleared, so that FreeShared doesn't ask the server to detach what it never
    // attached and only destroys the image.
    if (at != nullptr) shmdt(at);
    segment.shmaddr = nullptr;
    FreeShared();
    sharing_refused_ = true;
    return nullptr;
  }
  pitch = shared_->image->bytes_per_line;
  fresh = true;
  return shared_->image->data;
}

// Source and target positions are the same, so the image must be laid out as the whole window.
// False when SharedPixels has left no image.
bool X11Window::PutShared(const SDL_Rect& area) {
  if (shared_ == nullptr) return false;
  auto* display = static_cast<Display*>(display_);
  XShmPutImage(display, window_, static_cast<GC>(gc_), shared_->image, area.x, area.y, area.x,
               area.y, area.w, area.h, False);
  XFlush(display);
  return true;
}

// Wraps the caller's pixels in a short-lived image; `pitch` is in bytes. XPutImage copies the area
// into the connection, so the caller may change the pixels once this returns.
bool X11Window::PutImage(void* pixels, int width, int height, int pitch, const SDL_Rect& area) {
  if (display_ == nullptr || !MakeGc()) return false;
  auto* display = static_cast<Display*>(display_);
  XImage* image = XCreateImage(display, static_cast<Visual*>(visual_), depth_, ZPixmap, 0,
                               static_cast<char*>(pixels), width, height, 32, pitch);
  if (image == nullptr) return false;
  XPutImage(display, window_, static_cast<GC>(gc_), image, area.x, area.y, area.x, area.y, area.w,
            area.h);
  // The pixels are the window surface's, not the image's to free.
  image->data = nullptr;
  XDestroyImage(image);
  XFlush(display);
  return true;
}

// The two older properties get compound text, where characters outside Latin-1 and ISO 8859-5
// become '?'; the _NET one keeps the full UTF-8.
void X11Window::SetTitle(std::string_view utf8) {
  if (display_ == nullptr) return;
  auto* display = static_cast<Display*>(display_);
  const std::string compound = CompoundText(utf8);
  const auto set = [&](Atom property, Atom type, std::string_view value) {
    XChangeProperty(display, window_, property, type, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(value.data()),
                    static_cast<int>(value.size()));
  };
  set(XA_WM_NAME, compound_text_, compound);
  set(XA_WM_ICON_NAME, compound_text_, compound);
  set(net_wm_icon_name_, utf8_string_, utf8);
  XFlush(display);
}

// The four results are written only when true is returned.
bool X11Window::FrameExtents(int& top, int& left, int& bottom, int& right) const {
  if (display_ == nullptr) return false;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(static_cast<Display*>(display_), window_, net_frame_extents_, 0, 4, False,
                         XA_CARDINAL, &type, &format, &count, &after, &data) != Success) {
    return false;
  }
  // A missing property still counts as Success, with type None, so type, format and count must be
  // checked before the data is read.
  const bool found = type == XA_CARDINAL && format == 32 && count == 4;
  if (found) {
    // Format 32 arrives as longs: left, right, top, bottom.
    const auto* extents = reinterpret_cast<const long*>(data);
    left = static_cast<int>(extents[0]);
    right = static_cast<int>(extents[1]);
    top = static_cast<int>(extents[2]);
    bottom = static_cast<int>(extents[3]);
  }
  if (data != nullptr) XFree(data);
  return found;
}

namespace {

Bool IsMapNotifyOf(Display* /*display*/, XEvent* event, XPointer window) {
  return event->type == MapNotify &&
         event->xmap.window == *reinterpret_cast<const unsigned long*>(window);
}

}  // namespace

// Asks for the window to be mapped, and again every retry_ms, until its MapNotify comes or the
// time is up. With 1000 and 300, requests go out at about 0, 300, 600 and 900 ms. True without a
// display, as there is nothing to wait for.
bool X11Window::MapAndWait(uint32_t timeout_ms, uint32_t retry_ms) {
  if (display_ == nullptr) return true;
  auto* display = static_cast<Display*>(display_);
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  const auto deadline = start + std::chrono::milliseconds(timeout_ms);
  auto next_request = start;
  while (true) {
    const auto now = Clock::now();
    if (now >= next_request) {
      XMapRaised(display, window_);
      XFlush(display);
      next_request = now + std::chrono::milliseconds(retry_ms);
    }
    // Taken out of the queue, as SDL's own wait does, so that SDL sees no second showing.
    XEvent event;
    // Looked for before the deadline is checked, so even a timeout of 0 gets one look. Events that
    // don't match stay queued for SDL.
    if (XCheckIfEvent(display, &event, IsMapNotifyOf, reinterpret_cast<XPointer>(&window_))) {
      return true;
    }
    if (now >= deadline) return false;
    const auto until = std::min(next_request, deadline) - now;
    // Rounded up: 0.4 ms cut to 0 would make poll return at once and the loop spin until the time
    // came.
    const auto wait_ms = std::chrono::ceil<std::chrono::milliseconds>(until).count();
    pollfd connection{ConnectionNumber(display), POLLIN, 0};
    poll(&connection, 1, static_cast<int>(wait_ms));
  }
}

// False only when the time ran out. Without a display it returns true at once, without sleeping.
bool X11Window::WaitInput(uint32_t timeout_ms, bool flush) {
  if (display_ == nullptr) return true;
  auto* display = static_cast<Display*>(display_);
  // Events that Xlib has read already would never wake the poll.
  if (XEventsQueued(display, QueuedAlready) > 0) return true;
  // poll knows nothing of Xlib's buffer: requests left there would not reach the server during the
  // sleep, nor would their answers wake it.
  if (flush) XFlush(display);
  pollfd connection{ConnectionNumber(display), POLLIN, 0};
  // A larger value would turn negative as an int, which poll takes as no limit.
  const int timeout = static_cast<int>(std::min<uint32_t>(timeout_ms, INT32_MAX));
  // Readable, an error for SDL to find, or a signal that SDL turns into a quit event.
  return poll(&connection, 1, timeout) != 0;
}

#else

void X11Window::Bind(SDL_Window*) {}
void X11Window::Unbind() {}
void X11Window::SetTitle(std::string_view) {}
bool X11Window::FrameExtents(int&, int&, int&, int&) const { return false; }
bool X11Window::MapAndWait(uint32_t, uint32_t) { return true; }
// False tells the caller that nothing was drawn.
bool X11Window::PutImage(void*, int, int, int, const SDL_Rect&) { return false; }
struct X11Window::SharedImage {};
void* X11Window::SharedPixels(int, int, int&, bool& fresh) {
  fresh = false;
  return nullptr;
}
bool X11Window::PutShared(const SDL_Rect&) { return false; }
bool X11Window::MakeGc() { return false; }
void X11Window::FreeShared() {}
#ifdef _WIN32
// Windows' counterpart of the wait on the display: the thread's message queue, which holds the
// window's input for SDL.
bool X11Window::WaitInput(uint32_t timeout_ms, bool /*flush*/) {
  // With no handles given, only the message queue or the timeout ends the wait; a failed wait
  // counts as input too.
  return MsgWaitForMultipleObjects(0, nullptr, FALSE, timeout_ms, QS_ALLINPUT) != WAIT_TIMEOUT;
}
#else
// Returns at once without sleeping, just as the X11 version does when unbound.
bool X11Window::WaitInput(uint32_t, bool) { return true; }
#endif

#endif

}  // namespace kotir
