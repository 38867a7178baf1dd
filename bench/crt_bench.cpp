// One refresh in the crt look at a window's size, read against its floor: a plain pass that
// writes the same 32-bit output pixels once (BM_Crt_Floor, and within each iteration of
// BM_Crt_Frame, whose counter "x floor" is the ratio of the two in the same iterations, so
// that a change in the machine's load moves both). The look adds up a few scanlines for every
// pixel, so it is measured as a multiple of that floor, on one thread and on several. Then what
// a look costs to make, and a crt PNG with and without a look kept from the picture before.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "intro_run.hpp"
#include "picture/crt_look.hpp"
#include "picture/png_picture.hpp"

namespace {

struct Busy {
  Busy() {
    std::mt19937 random(1);
    for (auto& component : palette) component = static_cast<std::uint8_t>(random() % 64);
    for (auto& pixel : pixels) pixel = static_cast<std::uint8_t>(random());
  }
  platform::Palette palette{};
  std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(platform::ScreenBytes);
};

// The floor's pass: every pixel of `out` written once.
void floorPass(std::vector<std::uint32_t>& out, std::size_t width, std::size_t height,
               std::uint32_t value) {
  for (std::size_t y = 0; y < height; ++y) {
    std::uint32_t* row = out.data() + y * width;
    for (std::size_t x = 0; x < width; ++x) row[x] = value + static_cast<std::uint32_t>(x);
  }
  benchmark::DoNotOptimize(out.data());
  benchmark::ClobberMemory();
}

// range(0) x range(1): the output size.
void BM_Crt_Floor(benchmark::State& state) {
  const auto width = static_cast<std::size_t>(state.range(0));
  const auto height = static_cast<std::size_t>(state.range(1));
  std::vector<std::uint32_t> out(width * height);
  std::uint32_t value = 0xFF000000U;
  for (auto _ : state) floorPass(out, width, height, value++);
}
BENCHMARK(BM_Crt_Floor)->Args({1280, 960})->Args({1920, 1440});

// range(2): threads, each drawing one band of rows.
void BM_Crt_Frame(benchmark::State& state) {
  const Busy busy;
  const picture::ImageSize size{static_cast<std::size_t>(state.range(0)),
                                static_cast<std::size_t>(state.range(1))};
  picture::CrtLook look(size, {}, static_cast<unsigned>(state.range(2)));
  std::vector<std::uint8_t> out(size.width * size.height * 4);
  std::vector<std::uint32_t> floorOut(size.width * size.height);
  const platform::Refresh refresh{1, platform::GraphicsMode, busy.pixels, busy.palette};
  using Clock = std::chrono::steady_clock;
  double drawing = 0;
  double floor = 0;
  std::uint32_t value = 0xFF000000U;
  for (auto _ : state) {
    const auto start = Clock::now();
    look.render(refresh, {out.data(), size.width * 4, false, picture::PixelFormat::Argb});
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
    const auto drawn = Clock::now();
    state.PauseTiming();
    const auto floorStart = Clock::now();
    floorPass(floorOut, size.width, size.height, value++);
    floor += std::chrono::duration<double>(Clock::now() - floorStart).count();
    state.ResumeTiming();
    drawing += std::chrono::duration<double>(drawn - start).count();
  }
  state.counters["x floor"] = floor > 0 ? drawing / floor : 0;
  state.SetLabel(std::to_string(state.range(2)) + " thread" + (state.range(2) > 1 ? "s" : ""));
}
BENCHMARK(BM_Crt_Frame)
    ->ArgsProduct({{1280}, {960}, {1, 2, 4, 8}})
    ->ArgsProduct({{1920}, {1440}, {1, 2, 4, 8}})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

// What making a look costs, range(2) 0: its tables for the size worked out, what an owner that
// keeps its look saves on every picture; 1: with tables made before, what a shared look pays for
// each thread that draws at once.
void BM_Crt_Make(benchmark::State& state) {
  const picture::ImageSize size{static_cast<std::size_t>(state.range(0)),
                                static_cast<std::size_t>(state.range(1))};
  const bool shared = state.range(2) == 1;
  const std::shared_ptr<const picture::CrtLook::Tables> tables =
      shared ? picture::CrtLook::makeTables(size) : nullptr;
  for (auto _ : state) {
    picture::CrtLook look = shared ? picture::CrtLook(tables) : picture::CrtLook(size);
    benchmark::DoNotOptimize(&look);
  }
  state.SetLabel(shared ? "tables shared" : "tables made");
}
BENCHMARK(BM_Crt_Make)
    ->ArgsProduct({{1280}, {960}, {0, 1}})
    ->ArgsProduct({{1920}, {1440}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

// A crt PNG at the recorder's size (scale 4, 1280 x 960), encoded whole; range(0): 0 with a
// look made for it (encodeRefreshPng), 1 by an encoder that keeps its look.
void BM_Crt_Png(benchmark::State& state) {
  const Busy busy;
  const platform::Refresh refresh{1, platform::GraphicsMode, busy.pixels, busy.palette};
  const picture::PngLook look{true, 4, picture::Aspect::FourThree, picture::Look::Crt};
  picture::RefreshPngEncoder encoder(look);
  const bool kept = state.range(0) == 1;
  for (auto _ : state) {
    benchmark::DoNotOptimize(kept ? encoder.encode(refresh)
                                  : picture::encodeRefreshPng(refresh, look));
  }
  state.SetLabel(kept ? "look kept" : "look made for each");
}
BENCHMARK(BM_Crt_Png)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The intro's own refreshes, ten seconds of them from the first message on: what the page's
// crt look draws one after another.
struct IntroRefreshes {
  IntroRefreshes() {
    testing_support::runIntro({}, 1400, {}, [&](const platform::Refresh& refresh, auto&) {
      if (refresh.number <= 700 || refresh.mode != platform::GraphicsMode) return;
      pixels.emplace_back(refresh.pixels.begin(), refresh.pixels.end());
      palettes.push_back(refresh.palette);
    });
  }
  platform::Refresh at(std::size_t i) const {
    return {i + 1, platform::GraphicsMode, pixels[i], palettes[i]};
  }
  std::vector<std::vector<std::uint8_t>> pixels;
  std::vector<platform::Palette> palettes;
};

// Each of those refreshes in turn, on one thread, as "x whole": the time of the whole picture
// drawn (range(2) 0), or only what changed since the one before (1), as a ratio to the whole
// picture drawn in the same iterations.
void BM_Crt_IntroRefreshes(benchmark::State& state) {
  static const IntroRefreshes refreshes;
  const picture::ImageSize size{static_cast<std::size_t>(state.range(0)),
                                static_cast<std::size_t>(state.range(1))};
  const bool changes = state.range(2) == 1;
  picture::CrtLook look(size);
  picture::CrtLook wholeLook(look.tables());
  std::vector<std::uint8_t> out(size.width * size.height * 4);
  std::vector<std::uint8_t> wholeOut(out.size());
  const picture::CrtTarget target{out.data(), size.width * 4, false, picture::PixelFormat::Rgba};
  using Clock = std::chrono::steady_clock;
  double drawing = 0;
  double whole = 0;
  std::size_t next = 0;
  for (auto _ : state) {
    const platform::Refresh refresh = refreshes.at(next++ % refreshes.pixels.size());
    const auto start = Clock::now();
    if (changes) {
      look.renderChanges(refresh, target);
    } else {
      look.render(refresh, target);
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
    const auto drawn = Clock::now();
    state.PauseTiming();
    const auto wholeStart = Clock::now();
    wholeLook.render(refresh, {wholeOut.data(), size.width * 4, false, picture::PixelFormat::Rgba});
    benchmark::DoNotOptimize(wholeOut.data());
    whole += std::chrono::duration<double>(Clock::now() - wholeStart).count();
    state.ResumeTiming();
    drawing += std::chrono::duration<double>(drawn - start).count();
  }
  state.counters["x whole"] = whole > 0 ? drawing / whole : 0;
  state.SetLabel(changes ? "changes only" : "whole picture");
}
BENCHMARK(BM_Crt_IntroRefreshes)
    ->Args({762, 572, 0})
    ->Args({762, 572, 1})
    ->Args({1280, 960, 0})
    ->Args({1280, 960, 1})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
