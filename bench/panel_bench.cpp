// Benchmarks of the panel subsystem, read against BM_Floor_Copy6080.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "fixture_font.hpp"
#include "panel/message_panel.hpp"

namespace {

// A 15 x 19 font whose glyphs are half covered, so that the overlay's zero test sees a mix
// of text and holes, as with real letters.
struct BenchFont : testing_support::FixtureFont {
  BenchFont() {
    for (std::uint8_t g = 1; g < 66; ++g) {
      fill(g, [g](std::size_t r, std::size_t c) {
        const std::size_t p = r * 15 + c;
        return static_cast<std::uint8_t>((p * 7 + g) % 5 < 3 ? 1 + p % 7 : 0);
      });
    }
  }
};

struct PanelBench {
  PanelBench() {
    for (std::size_t i = 0; i < background->size(); ++i) {
      (*background)[i] = static_cast<std::uint8_t>(144 + i % 60);
    }
    panel =
        std::make_unique<panel::MessagePanel>(font.font(), *background, *text, *compose, *video);
    panel->clearPanelText();
  }
  BenchFont font;
  std::unique_ptr<resources::PanelBuffer> background = std::make_unique<resources::PanelBuffer>();
  std::unique_ptr<resources::PanelBuffer> text = std::make_unique<resources::PanelBuffer>();
  std::unique_ptr<resources::PanelBuffer> compose = std::make_unique<resources::PanelBuffer>();
  std::unique_ptr<platform::VideoMemory> video = std::make_unique<platform::VideoMemory>();
  std::unique_ptr<panel::MessagePanel> panel;
};

// One drawn frame of a running transition. Transitions follow one another without a hold,
// so the figure averages all eight patterns and includes the line switch that every
// transition makes once.
void BM_Panel_TransitionFrame(benchmark::State& state) {
  PanelBench b;
  panel::MessagePanel& p = *b.panel;
  for (auto _ : state) {
    if (p.transitionCounter() == 0) {
      p.HoldTimer = 1;
      p.messagePanelFrame();  // starts the next transition: one decrement
    }
    p.messagePanelFrame();
    benchmark::DoNotOptimize(b.video->data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Panel_TransitionFrame);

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
