// The intro on the desktop, in a window.
#include <cstdio>
#include <memory>
#include <string>

#include "display/window/window_display.hpp"
#include "frame/intro.hpp"

int main() {
  std::string error;
  std::unique_ptr<display::WindowDisplay> display = display::WindowDisplay::open(error);
  if (!display) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  try {
    frame::Intro intro(*display);
    intro.run();
  } catch (const platform::ProgramExit& exit) {
    return exit.code;
  }
}
