// The intro pack: reading and checking a pack, read against the floor of copying its bytes
// once, and main-loop frames with a pack's content, read against the same frames with the
// built-in content measured in the same iteration.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "main_loop.hpp"
#include "resources/intro_pack.hpp"
#include "sample_packs.hpp"

namespace {

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// 0: the built-in content, as every display would get it from its pack; 1: the same with the
// font carried in the pack; 2: the small pack of the tests, with a font and logo of its own.
resources::Content benchContent(std::int64_t which) {
  switch (which) {
    case 0:
      return resources::builtinContent();
    case 1:
      return testing_support::builtinWithOwnFont();
    default:
      return testing_support::smallContent();
  }
}

const char* contentName(std::int64_t which) {
  return which == 0 ? "built-in" : which == 1 ? "built-in, own font" : "small pack";
}

void BM_Pack_Read(benchmark::State& state) {
  const std::vector<std::uint8_t> pack = resources::writeIntroPack(benchContent(state.range(0)));
  double readSeconds = 0;
  double floorSeconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    resources::PackReading reading = resources::readIntroPack(pack);
    benchmark::DoNotOptimize(reading.content);
    const double seconds = secondsSince(start);
    state.SetIterationTime(seconds);
    readSeconds += seconds;
    if (!reading.content) state.SkipWithError(reading.fault.describe().c_str());
    // The floor: the pack's bytes copied once into memory of their own.
    const auto floorStart = std::chrono::steady_clock::now();
    std::vector<std::uint8_t> copy(pack);
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
    floorSeconds += secondsSince(floorStart);
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["read_us"] = readSeconds / n * 1e6;
  state.counters["floor_us"] = floorSeconds / n * 1e6;
  state.counters["x_floor"] = readSeconds / floorSeconds;
  state.SetLabel(std::string(contentName(state.range(0))) + ", " + std::to_string(pack.size()) +
                 " bytes");
}
BENCHMARK(BM_Pack_Read)->ArgName("pack")->DenseRange(0, 2)->UseManualTime();

// The frames of BM_MainLoopFrame at detail level 4, once with the pack's content (read from
// its pack) and once with the built-in content, in turn in every iteration.
void BM_Pack_MainLoopFrame(benchmark::State& state) {
  const std::vector<std::uint8_t> pack = resources::writeIntroPack(benchContent(state.range(0)));
  const resources::Content content = *resources::readIntroPack(pack).content;
  std::optional<bench::StartedIntro> withPack;
  std::optional<bench::StartedIntro> builtin;
  double packSeconds = 0;
  double builtinSeconds = 0;
  for (auto _ : state) {
    withPack.emplace(4, content);
    builtin.emplace(4);
    auto start = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < bench::SequenceFrames; ++i) withPack->runFrame();
    const double seconds = secondsSince(start);
    state.SetIterationTime(seconds);
    packSeconds += seconds;
    start = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < bench::SequenceFrames; ++i) builtin->runFrame();
    builtinSeconds += secondsSince(start);
  }
  const double frames = static_cast<double>(state.iterations()) * bench::SequenceFrames;
  state.counters["frame_us"] = packSeconds / frames * 1e6;
  state.counters["builtin_us"] = builtinSeconds / frames * 1e6;
  state.counters["x_builtin"] = packSeconds / builtinSeconds;
  state.SetLabel(contentName(state.range(0)));
}
BENCHMARK(BM_Pack_MainLoopFrame)->ArgName("pack")->DenseRange(0, 2)->UseManualTime();

}  // namespace
