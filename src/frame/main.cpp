// The intro on the desktop, in a window.
#include <cstdio>
#include <memory>
#include <string>

#include "frame/intro.hpp"
#include "platform/window_display.hpp"

int main() {
  std::string error;
  std::unique_ptr<platform::WindowDisplay> display = platform::WindowDisplay::open(error);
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
