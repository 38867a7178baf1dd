// The intro on the desktop, in a window.
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "display/window/window_display.hpp"
#include "frame/intro.hpp"
#include "intro_version.hpp"

namespace {

// A closed standard descriptor would be taken by the next file opened, such as the X
// connection, and the key help would then be written into it.
void openClosedStandardDescriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) >= 0) continue;
    const int opened = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) {
      ::dup2(opened, fd);
      ::close(opened);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  // The one option; other arguments are ignored, as they always were.
  if (argc == 2 && std::string_view(argv[1]) == "--version") {
    const std::string line = "intro " + std::string(intro_version::Version) + "\n";
    const bool written = std::fwrite(line.data(), 1, line.size(), stdout) == line.size();
    return written && std::fflush(stdout) == 0 ? 0 : 1;
  }
  openClosedStandardDescriptors();
  // A console that stops reading (intro | head -1) is no reason to end the window: its lines
  // are only lost. A lost X connection still ends the run, through Xlib's handler rather than
  // this signal.
  std::signal(SIGPIPE, SIG_IGN);
  // Set but empty means no choice, not SDL's offscreen driver with nothing to see.
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if (driver != nullptr && *driver == '\0') ::unsetenv("SDL_VIDEODRIVER");

  try {
    // The look comes from the environment, as the program takes no options: INTRO_LOOK=crt
    // starts with the monitor's look; Alt+C switches it either way.
    const char* look = std::getenv("INTRO_LOOK");
    const std::unique_ptr<display::WindowDisplay> display = display::WindowDisplay::open(
        look != nullptr && std::string_view(look) == "crt" ? picture::Look::Crt
                                                           : picture::Look::Sharp);
    frame::Intro intro(*display);
    intro.run();
  } catch (const platform::ProgramExit& exit) {
    return exit.code;
  } catch (const display::DisplayError& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
}
