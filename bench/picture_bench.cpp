// A refresh turned into the pixels a display shows, read against the plain fill of the same
// output bytes (BM_Floor_Fill/256000 for the 256-colour mode's 320 x 200 x 4, and
// BM_Floor_Fill/1152000 for the text mode's 720 x 400 x 4): the step is one pass over the
// output, so it cannot beat that fill and should not lag far behind it.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "picture/refresh_image.hpp"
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
