// Benchmarks of the scroller subsystem: one whole scroller frame, read against the plain
// 64,000-byte clear of BM_Floor_Clear64000 that every frame begins with.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "fixture_font.hpp"
#include "resources/data/scroll_text.hpp"
#include "resources/font.hpp"
#include "resources/resource_block.hpp"
#include "scroller/depth_wave.hpp"
#include "scroller/glyph_blitter.hpp"
#include "scroller/scroller_frame.hpp"

namespace {

// A font whose glyphs are all opaque shades, so every glyph pixel is written: the dearest
// case for the blitter, whatever the built-in glyphs look like.
struct ShadedFont : testing_support::FixtureFont {
  ShadedFont() {
    for (std::uint8_t g = 1; g < 66; ++g) {
      fill(g, [g](std::size_t r, std::size_t c) {
        return static_cast<std::uint8_t>(1 + (resources::GlyphsOffset + g * 285 + r * 15 + c) % 7);
      });
    }
  }
};

void BM_ScrollerFrame_Level3(benchmark::State& state) {
  ShadedFont shaded;
  resources::Font& font = shaded.font();
  scroller::DepthWave wave;
  wave.buildDepthRing();
  auto screen = std::make_unique<scroller::VirtualScreen>();
  auto video = std::make_unique<platform::VideoMemory>();
  scroller::Scroller scroller(font, wave, *screen, *video);
  // Past the leading spaces, so the line is full of characters.
  scroller.scrollState.startIndex = 30;
  for (auto _ : state) {
    scroller.scrollerFrame(3);
    // Keep the line on the text's characters rather than its closing gap.
    if (scroller.scrollState.startIndex > 680) scroller.scrollState.startIndex = 30;
    benchmark::DoNotOptimize(video->data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ScrollerFrame_Level3);

// One glyph at a depth of the wave's range, for reading the frame's figure per glyph.
void BM_DrawGlyphScaled(benchmark::State& state) {
  ShadedFont shaded;
  resources::Font& font = shaded.font();
  auto screen = std::make_unique<scroller::VirtualScreen>();
  const auto depth = static_cast<std::uint16_t>(state.range(0));
  for (auto _ : state) {
    scroller::drawGlyphScaled(font, *screen, 33, 49 * 320 + 150, depth,
                              scroller::BlitMode::FillEmpty);
    benchmark::DoNotOptimize(screen->data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DrawGlyphScaled)->Arg(246)->Arg(256)->Arg(327);

}  // namespace
