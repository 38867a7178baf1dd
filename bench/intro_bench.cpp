// Whole main-loop frames on the headless display, as the intro runs them, each read against
// the floor of the same frames measured in the same iteration.
#include <benchmark/benchmark.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "frame_floor.hpp"
#include "main_loop.hpp"

namespace {

void BM_MainLoopFrame(benchmark::State& state) {
  const std::int64_t key = state.range(0);
  const std::uint8_t level = bench::detailLevelOfKey(key);
  const std::vector<bool>& panelDrawn = bench::panelFramesOfTheSequence();
  bench::FrameFloor floor;
  std::optional<bench::StartedIntro> intro;
  double frameSeconds = 0;
  double floorSeconds = 0;
  for (auto _ : state) {
    intro.emplace(key);  // the same starting state in every iteration, not timed
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < bench::SequenceFrames; ++i) intro->runFrame();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(seconds);
    frameSeconds += seconds;
    floorSeconds += floor.sequence(level, panelDrawn);
  }
  bench::reportAgainstFloor(state, frameSeconds, floorSeconds, bench::SequenceFrames);
  state.SetLabel("detail level " + std::to_string(key));
}
BENCHMARK(BM_MainLoopFrame)->ArgName("level")->DenseRange(1, 4)->UseManualTime();

}  // namespace
