#include "display/window/x11_errors.hpp"

#include <cstdio>
#include <cstdlib>

#if INTRO_WINDOW_X11
#include <X11/Xlib.h>
#endif

namespace display {

#if INTRO_WINDOW_X11
namespace {

[[noreturn]] void endLost() {
  std::fputs("intro: the window was closed from outside\n", stderr);
  std::_Exit(1);
}

int xError(Display* /*display*/, XErrorEvent* /*error*/) {
  endLost();
}

int xConnectionLost(Display* /*display*/) {
  endLost();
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
