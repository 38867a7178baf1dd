// Whether the pointer shows over a window: moves it to the window's centre and reads the
// cursor the X server shows there. Prints "shown" or "hidden"; exits with 2 when it cannot tell.
// Usage: window_pointer_check WINDOW_ID
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: window_pointer_check WINDOW_ID\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "window_pointer_check: no X display\n");
    return 2;
  }
  const Window window = std::strtoul(argv[1], nullptr, 0);
  XWindowAttributes attributes;
  int eventBase = 0;
  int errorBase = 0;
  if (XGetWindowAttributes(display, window, &attributes) == 0 ||
      !XFixesQueryExtension(display, &eventBase, &errorBase)) {
    std::fprintf(stderr, "window_pointer_check: no such window, or no XFIXES\n");
    return 2;
  }
  XWarpPointer(display, None, window, 0, 0, 0, 0, attributes.width / 2, attributes.height / 2);
  XSync(display, False);
  ::usleep(100'000);  // for the client to see the pointer enter, should it set a cursor then
  XFixesCursorImage* image = XFixesGetCursorImage(display);
  if (image == nullptr) {
    std::fprintf(stderr, "window_pointer_check: no cursor image\n");
    return 2;
  }
  // A hidden pointer is a cursor whose every pixel is transparent.
  bool shown = false;
  for (int i = 0; i < image->width * image->height; ++i)
    shown = shown || (image->pixels[i] >> 24) != 0;
  std::printf("%s\n", shown ? "shown" : "hidden");
  XFree(image);
  XCloseDisplay(display);
  return 0;
}
