/*
 * Plays the intro on a headless display with scheduled keys and a refresh limit, and returns one
 * record of the run. Two listeners fill the record as the run goes: one gets the display's
 * refreshes, the other the intro's state, and each then calls the caller's hook if one was given.
 * An exception ends the run, either the program's exit or the refresh limit, and the totals are
 * read from the display after that.
 */
#pragma once
// Runs the whole intro on the headless display and keeps what tests look at.

#include <cstdint>
#include <functional>
#include <vector>

#include "display/headless/headless_display.hpp"
#include "frame/intro.hpp"

namespace testing_support {

struct FrameSnapshot {
  std::uint64_t refresh;  // the refresh this main-loop frame showed
  std::uint8_t speed;
  std::uint16_t startIndex;
  std::uint8_t detailLevel;
  std::uint16_t holdTimer;
  std::size_t keysQueued;
};

struct IntroRun {
  bool ended = false;  // through exitToDos
  // Stays false, with exitCode at -1, when the refresh limit stopped the run.
  int exitCode = -1;
  std::uint64_t refreshes = 0;
  std::vector<std::uint8_t> modes;  // mode of each refresh, refresh 1 first
  std::vector<FrameSnapshot> frames;
  std::uint8_t finalMode = 0;
};

using FrameHook = std::function<void(const frame::IntroState&, display::HeadlessDisplay&)>;
using RefreshHook = std::function<void(const platform::Refresh&, display::HeadlessDisplay&)>;

inline IntroRun runIntro(std::vector<vga::ScheduledKey> keys, std::uint64_t refreshLimit,
                         const FrameHook& onFrame = {}, const RefreshHook& onRefresh = {},
                         const resources::Content& content = resources::builtinContent()) {
  display::HeadlessDisplay::Options options;
  options.keys = std::move(keys);
  options.refreshLimit = refreshLimit;
  display::HeadlessDisplay display(std::move(options));
  IntroRun run;
  display.setRefreshListener([&](const platform::Refresh& refresh) {
    run.modes.push_back(refresh.mode);
    // Calling an empty std::function throws, so a hook left out has to be skipped.
    if (onRefresh) onRefresh(refresh, display);
  });
  frame::Intro intro(display, content);
  intro.setFrameListener([&](const frame::IntroState& s) {
    run.frames.push_back({display.refreshCount(), s.scroller.scrollState.speed,
                          s.scroller.scrollState.startIndex, s.DetailLevel, s.panel.HoldTimer,
                          display.keysQueued()});
    if (onFrame) onFrame(s, display);
  });
  // Other exceptions are not caught here and reach the test.
  try {
    intro.run();
  } catch (const platform::ProgramExit& exit) {
    run.ended = true;
    run.exitCode = exit.code;
  } catch (const display::RefreshLimitReached&) {
  }
  run.refreshes = display.refreshCount();
  run.finalMode = display.mode();
  return run;
}

}  // namespace testing_support
