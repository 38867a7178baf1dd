#pragma once

#include <cstdint>
#include <span>

#include "resources/resource_block.hpp"

namespace resources {

struct GlyphMetrics {
  std::uint8_t width = 0;
  std::uint8_t height = 0;
  std::uint8_t count = 0;
  std::uint16_t size = 0;  // width * height
};

// The font in a resource block, its metrics once read, and the `ColourOffset` that every
// glyph drawing adds to the non-zero pixels.
class Font {
 public:
  explicit Font(std::span<const std::uint8_t> block = builtinResourceBlock()) : block_(block) {}

  void readFontHeader();

  const GlyphMetrics& metrics() const { return metrics_; }
  // Glyph i (character code 32 + i) begins at block offset 9 + i * glyph size; the caller
  // keeps i below the glyph count.
  const std::uint8_t* glyph(std::uint8_t index) const {
    return block_.data() + GlyphsOffset + static_cast<std::size_t>(index) * metrics_.size;
  }
  std::span<const std::uint8_t> block() const { return block_; }

  std::uint8_t ColourOffset = 0;

 private:
  std::span<const std::uint8_t> block_;
  GlyphMetrics metrics_{};
};

}  // namespace resources
