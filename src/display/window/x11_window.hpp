#pragma once
// What SDL does not track of a window on X: full screen set by the window manager (its own
// key or menu, wmctrl), which SDL neither reports nor ends.

struct SDL_Window;

namespace display {

// True while the window manager shows the window full screen, whoever asked for it.
bool x11FullScreen(SDL_Window* window);
// Asks the window manager to show the window as it was before full screen.
void x11LeaveFullScreen(SDL_Window* window);

}  // namespace display
