// One refresh in the crt look at a window's size, read against its floor measured in the same
// run: a plain pass that writes the same 32-bit output pixels once (BM_Crt_Floor). The look
// adds up a few scanlines for every pixel, so it is measured as a multiple of that floor,
// with one band of rows and with several on threads of their own.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "picture/crt_look.hpp"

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

// range(0) x range(1): the output size.
void BM_Crt_Floor(benchmark::State& state) {
  const auto width = static_cast<std::size_t>(state.range(0));
  const auto height = static_cast<std::size_t>(state.range(1));
  std::vector<std::uint32_t> out(width * height);
  std::uint32_t value = 0xFF000000U;
  for (auto _ : state) {
    for (std::size_t y = 0; y < height; ++y) {
      std::uint32_t* row = out.data() + y * width;
      for (std::size_t x = 0; x < width; ++x) row[x] = value + static_cast<std::uint32_t>(x);
    }
    ++value;
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Crt_Floor)->Args({1280, 960})->Args({1920, 1440});

// range(2): threads, each drawing one band of rows.
void BM_Crt_Frame(benchmark::State& state) {
  const Busy busy;
  const picture::ImageSize size{static_cast<std::size_t>(state.range(0)),
                                static_cast<std::size_t>(state.range(1))};
  picture::CrtLook look(size, {}, static_cast<unsigned>(state.range(2)));
  std::vector<std::uint8_t> out(size.width * size.height * 4);
  const platform::Refresh refresh{1, platform::GraphicsMode, busy.pixels, busy.palette};
  for (auto _ : state) {
    look.render(refresh, {out.data(), size.width * 4, false, picture::PixelFormat::Argb});
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetLabel(std::to_string(state.range(2)) + " thread" + (state.range(2) > 1 ? "s" : ""));
}
BENCHMARK(BM_Crt_Frame)
    ->ArgsProduct({{1280}, {960}, {1, 2, 4, 8}})
    ->ArgsProduct({{1920}, {1440}, {1, 2, 4, 8}})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
