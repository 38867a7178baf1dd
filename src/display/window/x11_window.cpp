/*
 * Reads and changes what an X window manager knows of the window, over SDL's own connection. Each
 * function first asks SDL for the display and window id, and returns false or does nothing when
 * the window is not on X. Builds without X11 get functions that do just that.
 */
#include "display/window/x11_window.hpp"

#include <SDL.h>
#include <SDL_syswm.h>

#if INTRO_WINDOW_X11 && defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#define INTRO_X11_WINDOW_STATE 1
#endif

namespace display {

#if INTRO_X11_WINDOW_STATE
namespace {

struct X11Window {
  Display* display = nullptr;
  Window window = 0;
};

X11Window x11WindowOf(SDL_Window* window) {
  SDL_SysWMinfo info;
  // SDL reads the version to know the struct's layout, so it must be set before the call.
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return {};
  return {info.info.x11.display, info.info.x11.window};
}

}  // namespace

bool x11FullScreen(SDL_Window* window) {
  const X11Window x = x11WindowOf(window);
  if (x.display == nullptr) return false;
  const Atom state = XInternAtom(x.display, "_NET_WM_STATE", False);
  const Atom fullScreen = XInternAtom(x.display, "_NET_WM_STATE_FULLSCREEN", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  // Reads up to 64 atoms. A window without the property still gives Success, but with type None,
  // which the check below turns into false.
  if (XGetWindowProperty(x.display, x.window, state, 0, 64, False, XA_ATOM, &type, &format, &count,
                         &after, &data) != Success) {
    return false;
  }
  bool found = false;
  if (type == XA_ATOM && format == 32 && data != nullptr) {
    // Xlib hands over format 32 items as longs, 8 bytes each on 64-bit Linux, so they are read as
    // Atom and not as 32-bit integers.
    const auto* atoms = reinterpret_cast<const Atom*>(data);
    for (unsigned long i = 0; i < count; ++i) found = found || atoms[i] == fullScreen;
  }
  if (data != nullptr) XFree(data);
  return found;
}

void x11LeaveFullScreen(SDL_Window* window) {
  const X11Window x = x11WindowOf(window);
  if (x.display == nullptr) return;
  // The window manager's protocol: a request to the root window, from an application (3: 1).
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = x.window;
  event.xclient.message_type = XInternAtom(x.display, "_NET_WM_STATE", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = 0;  // _NET_WM_STATE_REMOVE
  event.xclient.data.l[1] =
      static_cast<long>(XInternAtom(x.display, "_NET_WM_STATE_FULLSCREEN", False));
  event.xclient.data.l[3] = 1;
  // A window manager selects these masks on the root window, so the event reaches it.
  XSendEvent(x.display, DefaultRootWindow(x.display), False,
             SubstructureNotifyMask | SubstructureRedirectMask, &event);
  // Xlib queues requests; without the flush this one could wait for later traffic.
  XFlush(x.display);
}

void x11NameWindow(SDL_Window* window, std::string_view utf8Title) {
  const X11Window x = x11WindowOf(window);
  if (x.display == nullptr) return;
  // The byte count goes along, so the title needs no terminating zero.
  XChangeProperty(x.display, x.window, XInternAtom(x.display, "_NET_WM_NAME", False),
                  XInternAtom(x.display, "UTF8_STRING", False), 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(utf8Title.data()),
                  static_cast<int>(utf8Title.size()));
  XFlush(x.display);
}
#else
bool x11FullScreen(SDL_Window* /*window*/) {
  return false;
}
void x11LeaveFullScreen(SDL_Window* /*window*/) {}
void x11NameWindow(SDL_Window* /*window*/, std::string_view /*utf8Title*/) {}
#endif

}  // namespace display
