// What SDL 2.26 leaves undone on X11: WM_NAME in an encoding that window managers can read,
// and a wait for the display's input that costs one system call instead of SDL's dozen.
// Inert where the window is not an X11 one.
#pragma once

#include <SDL_video.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace kotir {

// Text as ICCCM's COMPOUND_TEXT: ASCII, with Latin-1 and Cyrillic in ISO 8859-1 and ISO 8859-5
// segments; any other character, and any control but tab and newline, becomes '?'.
std::string CompoundText(std::string_view utf8);

class X11Window {
 public:
  X11Window() = default;
  ~X11Window() { Unbind(); }
  X11Window(const X11Window&) = delete;
  X11Window& operator=(const X11Window&) = delete;
  // Binds to the X11 display and window behind `window`, if there are such.
  void Bind(SDL_Window* window);
  void Unbind();
  bool bound() const { return display_ != nullptr; }

  // WM_NAME and WM_ICON_NAME in COMPOUND_TEXT, _NET_WM_ICON_NAME in UTF-8 (SDL sets
  // _NET_WM_NAME itself, and WM_NAME garbled: UTF-8 bytes typed as Latin-1).
  void SetTitle(std::string_view utf8);

  // The window manager's frame around the window (_NET_FRAME_EXTENTS), once it has framed it;
  // false without one. SDL 2.26 learns of the frame only later, from an event.
  bool FrameExtents(int& top, int& left, int& bottom, int& right) const;

  // Maps the window and waits, at most timeout_ms, until it is mapped: by the window manager
  // once it has taken the window on, or by the server where there is none. SDL 2.26's
  // SDL_ShowWindow waits for that without end, and a window manager may hold a map request
  // until its next event (openbox 3.6 does with one that comes while it starts): the request
  // is made again every retry_ms, each one such an event. False when the time ran out.
  bool MapAndWait(uint32_t timeout_ms, uint32_t retry_ms);

  // Sleeps until the display has input for SDL, a signal arrives or timeout_ms pass; true
  // unless the time ran out with nothing to read. `flush` sends requests still buffered
  // first (Xlib's flush also reads the connection, so it is left out when nothing was asked).
  bool WaitInput(uint32_t timeout_ms, bool flush);

  // Puts `area` of the window surface's pixels (32 bits each, in the window's visual, `pitch`
  // bytes a row) on the window through the connection itself, sent at once: SDL's own update
  // of the window surface waits for the server's answer (XSync) every time, a sleep and a wake
  // for every frame. False when it cannot (then SDL's update is wanted).
  bool PutImage(void* pixels, int width, int height, int pitch, const SDL_Rect& area);

  // A picture of width x height pixels (32 bits each, in the window's visual, `pitch` bytes a
  // row) in memory shared with the X server, made anew (`fresh`, its pixels undefined) when
  // the size changes. Null where the server shares none: a remote display, a server without
  // MIT-SHM, a window of another depth.
  void* SharedPixels(int width, int height, int& pitch, bool& fresh);
  // Puts `area` of the shared picture on the window. The request only names the memory, and
  // nothing waits for the server's answer: SDL's update waits for it (XSync) at every frame,
  // a sleep and a wake each. A change drawn meanwhile can show early, never lost, since every
  // change is put after it is drawn.
  bool PutShared(const SDL_Rect& area);

 private:
  struct SharedImage;
  bool MakeGc();
  void FreeShared();

  void* display_ = nullptr;  // Display*, kept out of this header with the rest of Xlib
  unsigned long window_ = 0;
  unsigned long compound_text_ = 0, utf8_string_ = 0, net_wm_icon_name_ = 0;
  unsigned long net_frame_extents_ = 0;
  void* gc_ = nullptr;      // GC, made at the first PutImage
  void* visual_ = nullptr;  // Visual*, the window's
  int depth_ = 0;
  SharedImage* shared_ = nullptr;
  bool sharing_refused_ = false;  // the server has no shared memory for this connection
};

}  // namespace kotir
