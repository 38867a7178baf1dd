/*
 * Turns a palette into 256-entry lookup tables, with pixelTable packing the widened colours of
 * rgbTable into opaque 32-bit pixels.
 */
#include "picture/colour.hpp"

#include <cstring>

namespace picture {

RgbTable rgbTable(const platform::Palette& palette) {
  RgbTable table;
  for (std::size_t e = 0; e < table.size(); ++e) {
    table[e] = {dacToByte(palette[e * 3]), dacToByte(palette[e * 3 + 1]),
                dacToByte(palette[e * 3 + 2])};
  }
  return table;
}

PixelTable pixelTable(const platform::Palette& palette, PixelFormat format) {
  const RgbTable rgb = rgbTable(palette);
  PixelTable table;
  for (std::size_t e = 0; e < table.size(); ++e) {
    const auto [r, g, b] = rgb[e];
    if (format == PixelFormat::Argb) {
      table[e] = 0xFF000000U | std::uint32_t{r} << 16 | std::uint32_t{g} << 8 | b;
    } else {
      // Copied as bytes so that memory order holds on any machine: pure red reads back as
      // 0xFF0000FF on a little-endian one.
      const std::uint8_t bytes[4] = {r, g, b, 0xFF};
      std::memcpy(&table[e], bytes, sizeof bytes);
    }
  }
  return table;
}

}  // namespace picture
