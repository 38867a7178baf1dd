// Whole main-loop frames on the headless display, as the intro runs them.
#include <benchmark/benchmark.h>

#include "display/headless/headless_display.hpp"
#include "frame/intro.hpp"

namespace {

void BM_MainLoopFrame(benchmark::State& state) {
  display::HeadlessDisplay display;
  frame::Intro intro(display);
  intro.startUp();
  // The detail keys are '1' to '4' for levels 0 to 3.
  display.typeKey(static_cast<std::uint8_t>('1' + state.range(0)));
  intro.runFrame();
  for (auto _ : state) {
    benchmark::DoNotOptimize(intro.runFrame());
  }
  state.SetLabel("DetailLevel " + std::to_string(state.range(0)));
}
BENCHMARK(BM_MainLoopFrame)->DenseRange(0, 3);

}  // namespace
