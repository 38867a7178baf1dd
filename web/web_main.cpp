// The intro in a web page. Options come from the page's address (see shell.html):
//   --clock=virtual   refreshes are not timed and the page's keys are ignored
//   --keys=SCRIPT     keys typed by refresh number, as intro-record's --keys
#include <emscripten.h>

#include <iostream>
#include <memory>
#include <string_view>

#include "display/web/web_display.hpp"
#include "display/web/web_page.hpp"
#include "frame/intro.hpp"
#include "vga/key_script.hpp"

namespace {

int runOnce(const display::WebDisplay::Options& options) {
  auto display = std::make_unique<display::WebDisplay>(options);
  try {
    frame::Intro intro(*display);
    intro.run();
  } catch (const platform::ProgramExit& exit) {
    return exit.code;
  }
}

}  // namespace

int main(int argc, char** argv) {
  display::WebDisplay::Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--clock=virtual") {
      options.clock = display::WebClock::Virtual;
    } else if (arg.starts_with("--keys=")) {
      try {
        options.keys = vga::parseKeyScript(arg.substr(7));
      } catch (const vga::KeyScriptError& error) {
        std::cerr << "intro: " << error.what() << std::endl;
        intro_page_run_ended(2);
        return 2;
      }
    } else {
      std::cerr << "intro: unknown option " << arg << std::endl;
      intro_page_run_ended(2);
      return 2;
    }
  }
  for (;;) {
    intro_page_run_ended(runOnce(options));
    while (intro_page_restart_wanted() == 0) emscripten_sleep(50);
  }
}
