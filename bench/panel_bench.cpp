// Benchmarks of the panel subsystem.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "fixture_font.hpp"
#include "frame_floor.hpp"
#include "panel/message_panel.hpp"
#include "resources/font.hpp"

namespace {

// A 15 x 19 font whose glyphs are half covered, so that the overlay's zero test sees a mix
// of text and holes, as with real letters.
struct BenchFont : testing_support::FixtureFont {
  BenchFont() {
    for (std::uint8_t g = 1; g < 66; ++g) {
      fill(g, [g](std::size_t r, std::size_t c) {
        const std::size_t p = r * 15 + c;
        return (p * 7 + g) % 5 < 3 ? static_cast<std::uint8_t>(1 + p % 7) : std::uint8_t{0};
      });
    }
  }
};

struct PanelBench {
  PanelBench() {
    for (std::size_t i = 0; i < background->size(); ++i) {
      (*background)[i] = static_cast<std::uint8_t>(144 + i % 60);
    }
    restart();
  }
  void restart() {
    panel = std::make_unique<panel::MessagePanel>(font, *background, *text, *compose, *video);
    panel->clearPanelText();
  }
  BenchFont fixture;
  resources::Font& font = fixture.font();
  std::unique_ptr<resources::PanelBuffer> background = std::make_unique<resources::PanelBuffer>();
  std::unique_ptr<resources::PanelBuffer> text = std::make_unique<resources::PanelBuffer>();
  std::unique_ptr<resources::PanelBuffer> compose = std::make_unique<resources::PanelBuffer>();
  std::unique_ptr<platform::VideoMemory> video = std::make_unique<platform::VideoMemory>();
  std::unique_ptr<panel::MessagePanel> panel;
};

// The drawn frames of eight transitions in a row, one with each pattern, from the panel's
// state at start: the same frames in every iteration, each with the line switch that every
// transition makes once. Read against the floor of the frames' two block copies.
void BM_Panel_TransitionFrame(benchmark::State& state) {
  PanelBench b;
  bench::FrameFloor floor;
  std::size_t drawnFrames = 0;
  double frameSeconds = 0;
  double floorSeconds = 0;
  for (auto _ : state) {
    b.restart();
    panel::MessagePanel& p = *b.panel;
    std::size_t drawn = 0;
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t transition = 0; transition < resources::PatternCount; ++transition) {
      p.HoldTimer = 1;
      p.messagePanelFrame();  // starts the transition: one decrement
      for (; p.transitionCounter() != 0; ++drawn) p.messagePanelFrame();
      benchmark::DoNotOptimize(b.video->data());
      benchmark::ClobberMemory();
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(seconds);
    frameSeconds += seconds;
    drawnFrames = drawn;
    floorSeconds += floor.panelSequence(drawn);
  }
  bench::reportAgainstFloor(state, frameSeconds, floorSeconds, drawnFrames);
}
BENCHMARK(BM_Panel_TransitionFrame)->UseManualTime();

void BM_Panel_HoldingFrame(benchmark::State& state) {
  PanelBench b;
  panel::MessagePanel& p = *b.panel;
  for (auto _ : state) {
    p.HoldTimer = 100;
    p.messagePanelFrame();
    benchmark::DoNotOptimize(p.HoldTimer);
  }
}
BENCHMARK(BM_Panel_HoldingFrame);

}  // namespace
