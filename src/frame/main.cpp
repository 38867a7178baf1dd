// The intro on the desktop, in a window.
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "display/pack_file/pack_file.hpp"
#include "display/window/command_line.hpp"
#include "display/window/window_display.hpp"
#include "echo/printable.hpp"
#include "frame/intro.hpp"
#include "frame/keys.hpp"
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

// --help and --version: standard output closed, full or gone is a failure too.
int printAndExit(const std::string& text) {
  const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  if (written && std::fflush(stdout) == 0) return 0;
  std::fprintf(stderr, "intro: cannot write to standard output\n");
  return 1;
}

// The table of keys as --help lists it.
std::vector<display::HelpKey> helpKeys() {
  std::vector<display::HelpKey> keys;
  for (const frame::KeyRow& row : frame::Keys) {
    keys.push_back({frame::plainKeys(row), row.meaning, row.windowKey()});
  }
  return keys;
}

}  // namespace

int main(int argc, char** argv) {
  // A console that stops reading (intro | head -1) is no reason to end the window: its lines
  // are only lost. A lost X connection still ends the run, through Xlib's handler rather than
  // this signal.
  std::signal(SIGPIPE, SIG_IGN);
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  // The read pack outlives the intro, which reads it until the program ends.
  std::optional<resources::Content> pack;
  try {
    const display::WindowOptions options =
        display::parseCommandLine(args, [](const char* name) { return std::getenv(name); });
    if (options.help) return printAndExit(display::usage(helpKeys()));
    if (options.version) {
      return printAndExit("intro " + std::string(intro_version::Version) + "\n");
    }
    openClosedStandardDescriptors();
    // Set but empty means no choice, not SDL's offscreen driver with nothing to see.
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (driver != nullptr && *driver == '\0') ::unsetenv("SDL_VIDEODRIVER");

    // Read and checked before any window opens.
    if (options.pack) pack = display::loadPackFile(*options.pack);
    const resources::Content& content = pack ? *pack : resources::builtinContent();

    // Only a pack's title goes before the window's name; without one the title is as it was.
    const std::unique_ptr<display::WindowDisplay> display = display::WindowDisplay::open(
        {options.look, options.fullScreen, pack ? pack->title : std::string()});
    frame::Intro intro(*display, content);
    intro.run();
  } catch (const platform::ProgramExit& exit) {
    return exit.code;
  } catch (const display::DisplayError& error) {
    std::string line = "intro: " + echo::printable(error.what());
    if (!error.advice().empty()) line += "; " + error.advice();
    std::fprintf(stderr, "%s\n", line.c_str());
    return error.exitCode();
  }
}
