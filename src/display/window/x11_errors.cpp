#include "display/window/x11_errors.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "display/window/printable.hpp"

#if INTRO_WINDOW_X11
#include <X11/Xlib.h>
#endif
#if INTRO_WINDOW_XCB
#include <xcb/xcb.h>
#endif

namespace display {

#if INTRO_WINDOW_X11
namespace {

[[noreturn]] void endLost() {
  std::fputs("intro: the window was closed from outside\n", stderr);
  std::_Exit(1);
}

// Whether the X server named still takes a connection: a new one of its own, through XCB, as
// Xlib's locks may be held while its handlers run.
bool serverAnswers(const char* name) {
#if INTRO_WINDOW_XCB
  xcb_connection_t* probe = xcb_connect(name, nullptr);
  const bool answers = xcb_connection_has_error(probe) == 0;
  xcb_disconnect(probe);
  return answers;
#else
  (void)name;
  return true;
#endif
}

int xError(Display* /*display*/, XErrorEvent* /*error*/) {
  endLost();
}

// A client the server closed (xkill, a window manager's kill) loses its connection just as one
// whose server ended; only whether the server is still there tells the two apart.
int xConnectionLost(Display* display) {
  const char* name = DisplayString(display);
  if (serverAnswers(name)) endLost();
  std::fprintf(stderr, "intro: the X server \"%s\" has gone away\n",
               printable(name != nullptr ? name : "").c_str());
  std::_Exit(1);
}

}  // namespace

void reportLostX11WindowInOneLine() {
  XSetErrorHandler(xError);
  XSetIOErrorHandler(xConnectionLost);
}
#else
void reportLostX11WindowInOneLine() {}
#endif

}  // namespace display
