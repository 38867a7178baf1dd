// The intro in a web page. Options come from the page's address (see shell.html):
//   --clock=virtual   refreshes are not timed and the page's keys are ignored
//   --keys=SCRIPT     keys typed by refresh number, as intro-record's --keys
#include <emscripten.h>

#include <iostream>
#include <memory>
#include <optional>
#include <string_view>

#include "display/web/web_display.hpp"
#include "display/web/web_page.hpp"
#include "frame/intro.hpp"
#include "frame/study_probe.hpp"
#include "vga/key_script.hpp"

namespace {

// How a run ended: with the intro's exit code, or because the visitor went back in it.
struct RunEnd {
  std::optional<int> exitCode;
};

RunEnd runOnce(display::WebDisplay& display, frame::StudyProbe& probe) {
  try {
    frame::Intro intro(display);
    intro.setFrameListener([&display, &probe](const frame::IntroState& s) {
      probe.frameEnded(s, static_cast<std::uint32_t>(display.refreshCount()));
      intro_page_study(&probe.state());
    });
    intro.startUp();
    probe.prime(*intro.state());
    while (intro.runFrame()) {
    }
    intro.shutDown();
  } catch (const platform::ProgramExit& exit) {
    return {exit.code};
  } catch (const display::ReplayWanted&) {
    return {};
  }
}

// The replay the page asks for: the keys typed before the refresh gone back to.
display::WebDisplay::Options replayOptions(int target) {
  display::WebDisplay::Options options;
  options.replayTo = static_cast<std::uint64_t>(target);
  const int count = intro_page_replay_key_count();
  for (int i = 0; i < count; ++i) {
    options.keys.push_back({static_cast<std::uint64_t>(intro_page_replay_key_refresh(i)),
                            static_cast<std::uint8_t>(intro_page_replay_key_code(i))});
  }
  intro_page_replaying(0, static_cast<std::uint32_t>(target));
  return options;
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
  frame::StudyProbe probe;
  display::WebDisplay::Options next = options;
  for (;;) {
    auto display = std::make_unique<display::WebDisplay>(next);
    const RunEnd end = runOnce(*display, probe);
    if (end.exitCode) {
      intro_page_run_ended(*end.exitCode);
      // The screen the run left stays the display's to draw again until the next run.
      for (;;) {
        if (intro_page_restart_wanted() != 0) {
          next = options;
          break;
        }
        if (options.clock == display::WebClock::RealTime && intro_page_replay_target() >= 0) break;
        display->serviceRequests();
        emscripten_sleep(50);
      }
    }
    if (options.clock == display::WebClock::RealTime && intro_page_replay_target() >= 0) {
      next = replayOptions(intro_page_replay_target());
    }
  }
}
