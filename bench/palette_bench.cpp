// Benchmarks of the palette subsystem: one swing frame and one fade step, each including its
// upload to a headless display.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>

#include "display/headless/headless_display.hpp"
#include "palette/colour_swing.hpp"
#include "palette/fader.hpp"

namespace {

platform::Palette benchPalette() {
  platform::Palette p{};
  for (std::size_t i = 0; i < p.size(); ++i) p[i] = static_cast<std::uint8_t>((i * 37 + 11) % 64);
  return p;
}

void BM_Palette_ColourSwingFrame(benchmark::State& state) {
  display::HeadlessDisplay display;
  palette::Fader fader(display);
  palette::ColourSwing swing(fader, display);
  fader.BasePalette = benchPalette();
  fader.CurrentPalette = fader.BasePalette;
  swing.startColourSwing();
  // Periods keep alternating, so every iteration moves components and a switch comes every 64.
  for (auto _ : state) {
    swing.colourSwingFrame();
    benchmark::DoNotOptimize(fader.CurrentPalette.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Palette_ColourSwingFrame);

void BM_Palette_FadeStep(benchmark::State& state) {
  display::HeadlessDisplay display;
  palette::Fader fader(display);
  fader.BasePalette = benchPalette();
  fader.prepareFade();
  // Restarting the fade every 64 steps keeps components moving, as in a real fade.
  std::uint8_t step = 0;
  for (auto _ : state) {
    if (step++ % 64 == 0) fader.CurrentPalette.fill(0);
    fader.fadeInStep();
    benchmark::DoNotOptimize(fader.CurrentPalette.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Palette_FadeStep);

}  // namespace
