// The plain memory work that a frame cannot beat: the figures the others are read against.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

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
