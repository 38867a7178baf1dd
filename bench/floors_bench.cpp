// The plain memory work that a frame cannot beat: the figures the others are read against.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "frame_floor.hpp"
#include "main_loop.hpp"

namespace {

void BM_Floor_Clear64000(benchmark::State& state) {
  static std::array<std::uint8_t, 64000> buffer;
  for (auto _ : state) {
    std::fill(buffer.begin(), buffer.end(), std::uint8_t{0});
    benchmark::DoNotOptimize(buffer.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Floor_Clear64000);

void BM_Floor_Copy6080(benchmark::State& state) {
  static std::array<std::uint8_t, 6080> from;
  static std::array<std::uint8_t, 6080> to;
  for (auto _ : state) {
    std::copy(from.begin(), from.end(), to.begin());
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Floor_Copy6080);

// The floor of BM_MainLoopFrame's sequence on its own; that benchmark also times it in every
// iteration and reports its frames against it.
void BM_Floor_MainLoopFrame(benchmark::State& state) {
  const std::uint8_t level = bench::detailLevelOfKey(state.range(0));
  const std::vector<bool>& panelDrawn = bench::panelFramesOfTheSequence();
  bench::FrameFloor floor;
  double seconds = 0;
  for (auto _ : state) seconds += floor.sequence(level, panelDrawn);
  state.counters["floor_us"] =
      seconds / (static_cast<double>(state.iterations()) * bench::SequenceFrames) * 1e6;
}
BENCHMARK(BM_Floor_MainLoopFrame)->ArgName("level")->DenseRange(1, 4);

// The output of one refresh as 32-bit pixels: the 256-colour mode's and the text mode's.
void BM_Floor_Fill(benchmark::State& state) {
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    std::fill(buffer.begin(), buffer.end(), std::uint8_t{0xFF});
    benchmark::DoNotOptimize(buffer.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Floor_Fill)->Arg(320 * 200 * 4)->Arg(720 * 400 * 4);

}  // namespace
