// Benchmarks of the scroller subsystem with the dearest font for the blitter: whole scroller
// frames, read against the floor of their clear and copies measured in the same iteration,
// and single glyphs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fixture_font.hpp"
#include "frame_floor.hpp"
#include "resources/font.hpp"
#include "resources/resource_block.hpp"
#include "scroller/depth_wave.hpp"
#include "scroller/glyph_blitter.hpp"
#include "scroller/scroller_frame.hpp"

namespace {

constexpr std::uint8_t Width = 15;
constexpr std::uint8_t Height = 19;
constexpr std::uint8_t Glyphs = 66;

// The worst case for the blitter. Its cost follows the destination pixels it visits, not the
// pixels it sets, so every glyph reaches all four edges of its 15 x 19 cell: no skipping of
// empty rows or columns can trim it, and at the largest scale (depth 246) all 16 x 19
// destination pixels are visited. Inside, set pixels and holes are mixed irregularly, so no
// per-pixel test can be predicted. The space glyph is no exception, so the text's gaps cost
// as much as its letters.
struct WorstCaseFont : testing_support::FixtureFont {
  WorstCaseFont() : FixtureFont(Glyphs, Width, Height) {
    for (std::uint8_t g = 0; g < Glyphs; ++g) {
      fill(g, [g](std::size_t r, std::size_t c) {
        const std::uint32_t hash =
            static_cast<std::uint32_t>((g * Height + r) * Width + c) * 2654435761u;
        const bool corner = (r == 0 || r == Height - 1) && (c == 0 || c == Width - 1);
        const bool set = corner || (hash >> 31) != 0;
        return set ? static_cast<std::uint8_t>(1 + (hash >> 24) % 7) : std::uint8_t{0};
      });
    }
  }
};

struct ScrollerRig {
  ScrollerRig() {
    wave.buildDepthRing();
    startingWave = wave;
  }
  WorstCaseFont fixture;
  resources::Font& font = fixture.font();
  scroller::DepthWave wave;
  scroller::DepthWave startingWave;
  std::unique_ptr<scroller::VirtualScreen> screen = std::make_unique<scroller::VirtualScreen>();
  std::unique_ptr<platform::VideoMemory> video = std::make_unique<platform::VideoMemory>();
  scroller::Scroller scroller{font, wave, *screen, *video};
};

// The same frames in every iteration and at every level: from the state at load, with the
// built-in text, whose spaces cost as much as its letters here.
void BM_ScrollerFrame(benchmark::State& state) {
  const std::uint8_t level = bench::detailLevelOfKey(state.range(0));
  ScrollerRig rig;
  const std::vector<bool> noPanel(bench::SequenceFrames, false);
  bench::FrameFloor floor;
  double frameSeconds = 0;
  double floorSeconds = 0;
  for (auto _ : state) {
    rig.wave = rig.startingWave;
    rig.scroller.scrollState = scroller::ScrollState{};
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < bench::SequenceFrames; ++i) {
      rig.scroller.scrollerFrame(level);
      benchmark::DoNotOptimize(rig.video->data());
      benchmark::ClobberMemory();
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(seconds);
    frameSeconds += seconds;
    floorSeconds += floor.sequence(level, noPanel);
  }
  bench::reportAgainstFloor(state, frameSeconds, floorSeconds, bench::SequenceFrames);
  state.SetLabel("detail level " + std::to_string(state.range(0)) + ", worst-case font");
}
BENCHMARK(BM_ScrollerFrame)->ArgName("level")->DenseRange(1, 4)->UseManualTime();

// One glyph at the depths of the wave's range, for reading the frame's figure per glyph. It
// overwrites, since filling only the empty pixels would find none after the first call.
void BM_DrawGlyphScaled(benchmark::State& state) {
  WorstCaseFont fixture;
  const resources::Font& font = fixture.font();
  auto screen = std::make_unique<scroller::VirtualScreen>();
  const auto depth = static_cast<std::uint16_t>(state.range(0));
  for (auto _ : state) {
    scroller::drawGlyphScaled(font, *screen, 33, 49 * platform::ScreenWidth + 150, depth,
                              scroller::BlitMode::Overwrite);
    benchmark::DoNotOptimize(screen->data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DrawGlyphScaled)->ArgName("depth")->Arg(246)->Arg(256)->Arg(327);

}  // namespace
