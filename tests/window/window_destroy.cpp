// Destroys a window from outside, as another client may: the window's own program keeps its
// connection and finds the window gone at its next request.
// Usage: window_destroy WINDOW_ID
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: window_destroy WINDOW_ID\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "window_destroy: no X display\n");
    return 2;
  }
  XDestroyWindow(display, std::strtoul(argv[1], nullptr, 0));
  XSync(display, False);
  XCloseDisplay(display);
  return 0;
}
