#pragma once
// A font block made by hand, for tests and benchmarks that need glyphs of known pixels: the
// "VGACHR" header with the metrics asked for, then the glyphs, every pixel 0 until drawn.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "resources/font.hpp"
#include "resources/resource_block.hpp"

namespace testing_support {

class FixtureFont {
 public:
  // The built-in font's metrics unless told otherwise: 66 glyphs of 15 x 19.
  explicit FixtureFont(std::uint8_t count = 66, std::uint8_t width = 15, std::uint8_t height = 19)
      : bytes_(resources::GlyphsOffset + std::size_t{count} * width * height, 0),
        width_(width),
        height_(height),
        font_(bytes_) {
    constexpr std::string_view signature = "VGACHR";
    std::copy(signature.begin(), signature.end(), bytes_.begin());
    bytes_[6] = width;
    bytes_[7] = height;
    bytes_[8] = count;
    font_.readFontHeader();
  }
  // The font views the bytes.
  FixtureFont(const FixtureFont&) = delete;
  FixtureFont& operator=(const FixtureFont&) = delete;

  void set(std::uint8_t glyph, std::size_t row, std::size_t column, std::uint8_t value) {
    bytes_[resources::GlyphsOffset + glyph * std::size_t{width_} * height_ + row * width_ +
           column] = value;
  }
  // Every pixel of `glyph` as pixel(row, column) gives it.
  void fill(std::uint8_t glyph,
            const std::function<std::uint8_t(std::size_t, std::size_t)>& pixel) {
    for (std::size_t r = 0; r < height_; ++r) {
      for (std::size_t c = 0; c < width_; ++c) set(glyph, r, c, pixel(r, c));
    }
  }

  // The intro's font over the block, its header read; it shows every pixel drawn since.
  resources::Font& font() { return font_; }
  std::span<const std::uint8_t> bytes() const { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
  std::uint8_t width_;
  std::uint8_t height_;
  resources::Font font_;
};

}  // namespace testing_support
