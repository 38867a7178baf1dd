#pragma once
// The frame sequence the main-loop benchmarks time: the same frames at every detail level.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "display/headless/headless_display.hpp"
#include "frame/intro.hpp"
#include "frame_floor.hpp"
#include "resources/content.hpp"

namespace bench {

// The intro right after start-up with its detail level chosen. The level's key is read in a
// first frame that is not timed, so every timed frame runs at that level, and every level
// times the same frames: the same line, the same wave, the same panel frames.
class StartedIntro {
 public:
  // `content` must outlive the intro.
  explicit StartedIntro(std::int64_t key,
                        const resources::Content& content = resources::builtinContent())
      : intro_(display_, content) {
    intro_.startUp();
    display_.typeKey(static_cast<std::uint8_t>('0' + key));
    intro_.runFrame();
  }
  bool panelDraws() const { return intro_.state()->panel.transitionCounter() != 0; }
  void runFrame() { benchmark::DoNotOptimize(intro_.runFrame()); }

 private:
  display::HeadlessDisplay display_;
  frame::Intro intro_;
};

// Which frames of the sequence draw the panel, for the floor's panel copies.
inline const std::vector<bool>& panelFramesOfTheSequence() {
  static const std::vector<bool> drawn = [] {
    std::vector<bool> frames;
    StartedIntro intro(4);
    for (std::size_t i = 0; i < SequenceFrames; ++i) {
      frames.push_back(intro.panelDraws());
      intro.runFrame();
    }
    return frames;
  }();
  return drawn;
}

}  // namespace bench
