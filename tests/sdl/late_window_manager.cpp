// A window manager for the window tests that leaves a window's first map request unanswered
// until its next event, here the window's next map request, as openbox 3.6 does with a request
// that arrives while it starts. It grants every configure request. Prints "ready" once it holds
// the root window's redirection, then runs until it is killed.
#include <X11/Xlib.h>

#include <cstdio>
#include <set>

namespace {

bool redirect_refused = false;

int OnError(Display* /*display*/, XErrorEvent* error) {
  // Another window manager holds the redirection; any other error is a window gone meanwhile.
  if (error->error_code == BadAccess) redirect_refused = true;
  return 0;
}

}  // namespace

int main() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fputs("late_window_manager: no display\n", stderr);
    return 1;
  }
  XSetErrorHandler(OnError);
  XSelectInput(display, DefaultRootWindow(display),
               SubstructureRedirectMask | SubstructureNotifyMask);
  XSync(display, False);
  if (redirect_refused) {
    std::fputs("late_window_manager: another window manager runs\n", stderr);
    return 1;
  }
  std::puts("ready");
  std::fflush(stdout);

  std::set<Window> held;
  while (true) {
    XEvent event;
    XNextEvent(display, &event);
    switch (event.type) {
      case MapRequest: {
        const Window window = event.xmaprequest.window;
        if (!held.insert(window).second) XMapWindow(display, window);
        break;
      }
      case ConfigureRequest: {
        const XConfigureRequestEvent& request = event.xconfigurerequest;
        XWindowChanges changes{};
        changes.x = request.x;
        changes.y = request.y;
        changes.width = request.width;
        changes.height = request.height;
        changes.border_width = request.border_width;
        changes.sibling = request.above;
        changes.stack_mode = request.detail;
        XConfigureWindow(display, request.window, static_cast<unsigned>(request.value_mask),
                         &changes);
        break;
      }
      case DestroyNotify:
        held.erase(event.xdestroywindow.window);
        break;
      default:
        break;
    }
    XFlush(display);
  }
}
