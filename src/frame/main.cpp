// The intro on the desktop, in a window.
#include <cstdio>
#include <memory>

#include "display/window/window_display.hpp"
#include "frame/intro.hpp"

int main() {
  try {
    const std::unique_ptr<display::WindowDisplay> display = display::WindowDisplay::open();
    frame::Intro intro(*display);
    intro.run();
  } catch (const platform::ProgramExit& exit) {
    return exit.code;
  } catch (const display::DisplayError& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
}
