#pragma once
// One frame of the depth scroller: compose 24 characters in perspective in the VirtualScreen,
// advance the line and the wave, copy the band, separators and reflection to the screen.

#include <array>
#include <cstdint>
#include <span>

#include "platform/platform.hpp"
#include "resources/data/scroll_text.hpp"
#include "resources/font.hpp"
#include "scroller/depth_wave.hpp"
#include "scroller/glyph_blitter.hpp"

namespace scroller {

// The top row in the composition of a glyph `height` rows tall at `depth`: the perspective
// 256 / depth about the screen's middle row, less the scaled half glyph.
std::int32_t glyphTop(std::uint16_t depth, std::uint8_t height);

struct ScrollState {
  std::uint16_t startIndex = 0;
  std::int16_t originX = -145;
  std::uint8_t phase = 1;
  std::uint8_t speed = 4;
};

class Scroller {
 public:
  // scrollText ends with its terminating 0.
  Scroller(resources::Font& font, DepthWave& wave, VirtualScreen& virtualScreen,
           platform::VideoMemory& videoMemory,
           std::span<const std::uint8_t> scrollText = resources::ScrollText)
      : font_(font),
        wave_(wave),
        virtualScreen_(virtualScreen),
        videoMemory_(videoMemory),
        scrollText_(scrollText) {}

  void scrollerFrame(std::uint8_t detailLevel);
  // Moves the line on by one character; past the last one it starts again at 0.
  void advanceStartIndex();

  ScrollState scrollState;

 private:
  resources::Font& font_;
  DepthWave& wave_;
  VirtualScreen& virtualScreen_;
  platform::VideoMemory& videoMemory_;
  std::span<const std::uint8_t> scrollText_;
  // The rows each glyph has pixels in, so that blank rows and blank glyphs (the space) cost
  // nothing. Found at the first frame: the font's header is read after the scroller is made.
  // Indices past the glyph count keep all their rows.
  std::array<InkedRows, 256> inkedRows_{};
  bool inkedRowsFound_ = false;
};

}  // namespace scroller
