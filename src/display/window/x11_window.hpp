#pragma once
// What SDL does not track of a window on X: full screen set by the window manager (its own
// key or menu, wmctrl), which SDL neither reports nor ends; and a title beyond ASCII, which
// SDL names in _NET_WM_NAME only where the C library's locale lets Xlib convert it.

#include <string_view>

struct SDL_Window;

namespace display {

// True while the window manager shows the window full screen, whoever asked for it.
bool x11FullScreen(SDL_Window* window);
// Asks the window manager to show the window as it was before full screen.
void x11LeaveFullScreen(SDL_Window* window);
// Names the window in UTF-8 for the window manager, whatever the locale: in the program's "C"
// locale SDL leaves a pack's title or the en dash out of _NET_WM_NAME, and the window manager
// would show WM_NAME's UTF-8 bytes as Latin-1. Call after SDL has set the same title.
void x11NameWindow(SDL_Window* window, std::string_view utf8Title);

}  // namespace display
