#pragma once
// The plain memory work of a frame, which no implementation of it can avoid: the clear of the
// composition buffer and the frame's block copies, of the same sizes and between buffers of
// the same sizes as the frame's own. Whole-frame benchmarks time it in the same run as the
// frames and report each frame as a multiple of it.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/platform.hpp"
#include "resources/picture.hpp"
#include "resources/screen_layout.hpp"
#include "scroller/glyph_blitter.hpp"

namespace bench {

// Main-loop frames per timed sequence: two hold-and-transition cycles of the message panel.
inline constexpr std::size_t SequenceFrames = 296;

// The detail level of key "1" to "4".
constexpr std::uint8_t detailLevelOfKey(std::int64_t key) {
  return static_cast<std::uint8_t>(key - 1);
}

class FrameFloor {
 public:
  // One main-loop frame's memory work: the scroller's, and the panel's where the frame draws
  // the panel.
  void frame(std::uint8_t detailLevel, bool panelDrawn) {
    scrollerCopies(detailLevel);
    if (panelDrawn) panelCopies();
    benchmark::DoNotOptimize(buffers_->video.data());
    benchmark::ClobberMemory();
  }

  // Seconds for the floors of the frames whose panel draws where `panelDrawn` says.
  double sequence(std::uint8_t detailLevel, const std::vector<bool>& panelDrawn) {
    const auto start = std::chrono::steady_clock::now();
    for (const bool drawn : panelDrawn) frame(detailLevel, drawn);
    return secondsSince(start);
  }

  // Seconds for the floors of `frames` drawn panel frames alone.
  double panelSequence(std::size_t frames) {
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < frames; ++i) {
      panelCopies();
      benchmark::DoNotOptimize(buffers_->video.data());
      benchmark::ClobberMemory();
    }
    return secondsSince(start);
  }

 private:
  static constexpr std::size_t Row = platform::ScreenWidth;

  // The clear, the band, the separator lines and the reflection where the level has one.
  void scrollerCopies(std::uint8_t detailLevel) {
    constexpr std::size_t Left = 20;
    constexpr std::size_t Width = 280;
    std::uint8_t* const video = buffers_->video.data();
    const std::uint8_t* const composed = buffers_->screen.data();
    std::memset(buffers_->screen.data(), 0, buffers_->screen.size());
    for (std::size_t row = 0; row < 21; ++row) {
      std::memcpy(video + (165 + row) * Row + Left, composed + (47 + row) * Row + Left, Width);
    }
    std::memset(video + 186 * Row + Left, 3, Width);
    std::memset(video + 187 * Row + Left, 5, Width);
    if (detailLevel == 0) return;
    for (std::size_t i = 0; i < 15; ++i) {
      std::memcpy(video + (188 + i) * Row + Left, composed + (68 - 2 * i) * Row + Left, Width);
    }
  }

  // The background into the compose buffer, and the compose buffer to the screen.
  void panelCopies() {
    constexpr std::size_t PanelBytes = resources::PanelRows * Row;
    std::memcpy(buffers_->compose.data(), buffers_->background.data(), PanelBytes);
    std::memcpy(buffers_->video.data() + resources::PanelTop * Row, buffers_->compose.data(),
                PanelBytes);
  }

  static double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }

  struct Buffers {
    scroller::VirtualScreen screen{};
    platform::VideoMemory video{};
    resources::PanelBuffer background{};
    resources::PanelBuffer compose{};
  };
  std::unique_ptr<Buffers> buffers_ = std::make_unique<Buffers>();
};

// Per-frame times of a benchmark whose iterations each time `frames` frames and their floor.
inline void reportAgainstFloor(benchmark::State& state, double frameSeconds, double floorSeconds,
                               std::size_t frames) {
  const double count = static_cast<double>(state.iterations()) * static_cast<double>(frames);
  state.counters["frame_us"] = frameSeconds / count * 1e6;
  state.counters["floor_us"] = floorSeconds / count * 1e6;
  state.counters["x_floor"] = frameSeconds / floorSeconds;
}

}  // namespace bench
