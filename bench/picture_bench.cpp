// A refresh turned into the pixels a display shows, read against the plain fill of the same
// output bytes (BM_Floor_Fill/256000 for the 256-colour mode's 320 x 200 x 4, and
// BM_Floor_Fill/1152000 for the text mode's 720 x 400 x 4): the step is one pass over the
// output, so it cannot beat that fill and should not lag far behind it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "picture/image_scale.hpp"
#include "picture/refresh_image.hpp"
#include "picture/video_frame.hpp"
#include "vga/text_screen.hpp"

namespace {

// A busy screen and palette: every pixel and every text cell different from its neighbour.
struct Screens {
  Screens() {
    std::mt19937 random(1);
    for (auto& component : palette) component = static_cast<std::uint8_t>(random() % 64);
    for (auto& pixel : graphics) pixel = static_cast<std::uint8_t>(random());
    for (std::size_t i = 0; i < text.size(); i += 2) {
      text[i] = static_cast<std::uint8_t>(32 + random() % 95);
      text[i + 1] = static_cast<std::uint8_t>(random());
    }
  }
  platform::Palette palette{};
  std::vector<std::uint8_t> graphics = std::vector<std::uint8_t>(platform::ScreenBytes);
  std::vector<std::uint8_t> text = std::vector<std::uint8_t>(vga::TextCellBytes);

  platform::Refresh refresh(std::uint8_t mode) const {
    return {1, mode, mode == platform::GraphicsMode ? graphics : text, palette};
  }
};

// range(0): 0 the 256-colour mode, 1 the text mode; range(1): 0 ARGB (window), 1 RGBA (page).
void BM_Picture_WritePixels(benchmark::State& state) {
  const Screens screens;
  const std::uint8_t mode = state.range(0) == 0 ? platform::GraphicsMode : platform::TextMode;
  const auto format = state.range(1) == 0 ? picture::PixelFormat::Argb : picture::PixelFormat::Rgba;
  const platform::Refresh refresh = screens.refresh(mode);
  const picture::ImageSize size = picture::refreshSize(mode);
  std::vector<std::uint8_t> pixels(size.width * size.height * 4);
  for (auto _ : state) {
    picture::writePixels(refresh, format, {pixels.data(), size.width * 4});
    benchmark::DoNotOptimize(pixels.data());
    benchmark::ClobberMemory();
  }
  state.SetLabel(std::string(mode == platform::GraphicsMode ? "320 x 200" : "720 x 400") +
                 (format == picture::PixelFormat::Argb ? " ARGB, window" : " RGBA, page"));
}
BENCHMARK(BM_Picture_WritePixels)->ArgsProduct({{0, 1}, {0, 1}});

// The recorder's true-colour picture for PNGs and video, 3 bytes a pixel.
void BM_Picture_RenderRgb(benchmark::State& state) {
  const Screens screens;
  const std::uint8_t mode = state.range(0) == 0 ? platform::GraphicsMode : platform::TextMode;
  const platform::Refresh refresh = screens.refresh(mode);
  picture::RgbImage image;
  for (auto _ : state) {
    picture::renderRefresh(refresh, image);
    benchmark::DoNotOptimize(image.rgb.data());
    benchmark::ClobberMemory();
  }
  state.SetLabel(mode == platform::GraphicsMode ? "320 x 200" : "720 x 400");
}
BENCHMARK(BM_Picture_RenderRgb)->Arg(0)->Arg(1);

}  // namespace

namespace {

const char* growthLabel(std::uint8_t mode) {
  return mode == platform::GraphicsMode ? "320 x 200 to 1280 x 960" : "720 x 400 to 1280 x 960";
}

// `work` in every iteration, then a plain copy of `bytes` bytes; the counter "x copy" is the
// ratio of their times in the same iterations.
template <typename Work>
void againstCopy(benchmark::State& state, std::size_t bytes, Work work) {
  using Clock = std::chrono::steady_clock;
  std::vector<std::uint8_t> copy(bytes);
  std::vector<std::uint8_t> copied(bytes);
  double working = 0;
  double copying = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    work();
    benchmark::ClobberMemory();
    const auto worked = Clock::now();
    std::memcpy(copied.data(), copy.data(), copy.size());
    benchmark::DoNotOptimize(copied.data());
    benchmark::ClobberMemory();
    const auto end = Clock::now();
    working += std::chrono::duration<double>(worked - start).count();
    copying += std::chrono::duration<double>(end - worked).count();
  }
  state.counters["x copy"] = copying > 0 ? working / copying : 0;
}

// The sharp 4:3 growth of scaled PNGs and the window, read against a plain copy of the same
// output bytes. range(0): 0 the 256-colour mode's 320 x 200, 1 the text mode's 720 x 400; both
// grown to 1280 x 960.
void BM_Picture_ScaleSharp(benchmark::State& state) {
  const std::uint8_t mode = state.range(0) == 0 ? platform::GraphicsMode : platform::TextMode;
  const picture::RgbImage source = picture::renderRefresh(Screens().refresh(mode));
  const picture::ImageSize size{1280, 960};
  picture::RgbImage out;
  againstCopy(state, size.width * size.height * 3, [&] {
    picture::scaleSharp(source, size, out);
    benchmark::DoNotOptimize(out.rgb.data());
  });
  state.SetLabel(growthLabel(mode));
}
BENCHMARK(BM_Picture_ScaleSharp)->Arg(0)->Arg(1);

// The video's frame of a refresh at 1280 x 960 (BT.709 4:2:0, 1.8 MB) from its 320 x 200 or
// 720 x 400 picture, read against a plain copy of the frame's bytes.
void BM_Picture_VideoFrame(benchmark::State& state) {
  const std::uint8_t mode = state.range(0) == 0 ? platform::GraphicsMode : platform::TextMode;
  const picture::RgbImage source = picture::renderRefresh(Screens().refresh(mode));
  const picture::ImageSize size{1280, 960};
  std::vector<std::uint8_t> frame;
  picture::sharpVideoFrame(source, size, frame);
  againstCopy(state, frame.size(), [&] {
    picture::sharpVideoFrame(source, size, frame);
    benchmark::DoNotOptimize(frame.data());
  });
  state.SetLabel(growthLabel(mode));
}
BENCHMARK(BM_Picture_VideoFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
