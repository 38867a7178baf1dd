#include "picture/refresh_image.hpp"

#include <algorithm>
#include <array>

#include "vga/text_font.hpp"
#include "vga/text_screen.hpp"

namespace picture {
namespace {

using platform::GraphicsMode;
using platform::Palette;
using platform::PaletteEntries;
using platform::Refresh;
using platform::ScreenBytes;
using platform::ScreenHeight;
using platform::ScreenWidth;
using vga::TextColourEntries;
using vga::TextColumns;
using vga::TextRows;

using Colour = std::array<std::uint8_t, 3>;

Colour entryColour(const Palette& palette, std::size_t entry) {
  return {dacToByte(palette[entry * 3]), dacToByte(palette[entry * 3 + 1]),
          dacToByte(palette[entry * 3 + 2])};
}

void renderGraphics(const Refresh& refresh, RgbImage& out) {
  std::array<Colour, PaletteEntries> colours;
  for (std::size_t e = 0; e < PaletteEntries; ++e) colours[e] = entryColour(refresh.palette, e);
  out.width = ScreenWidth;
  out.height = ScreenHeight;
  out.rgb.resize(ScreenBytes * 3);
  std::uint8_t* dst = out.rgb.data();
  for (std::size_t i = 0; i < ScreenBytes && i < refresh.pixels.size(); ++i) {
    const Colour& c = colours[refresh.pixels[i]];
    *dst++ = c[0];
    *dst++ = c[1];
    *dst++ = c[2];
  }
}

void indexText(const Refresh& refresh, IndexedImage& out) {
  out.width = TextPixelWidth;
  out.height = TextPixelHeight;
  out.pixels.assign(TextPixelWidth * TextPixelHeight, 0);
  for (std::size_t row = 0; row < TextRows; ++row) {
    for (std::size_t column = 0; column < TextColumns; ++column) {
      const std::size_t cell = (row * TextColumns + column) * 2;
      if (cell + 1 >= refresh.pixels.size()) return;
      const vga::TextGlyph& glyph = vga::textGlyph(refresh.pixels[cell]);
      const std::uint8_t attribute = refresh.pixels[cell + 1];
      const std::uint8_t fg = TextColourEntries[attribute & 0x0F];
      // Bit 7 is the blink bit, so the background has eight colours.
      const std::uint8_t bg = TextColourEntries[(attribute >> 4) & 0x07];
      for (std::size_t y = 0; y < TextCellHeight; ++y) {
        std::uint8_t* dst = out.pixels.data() + (row * TextCellHeight + y) * TextPixelWidth +
                            column * TextCellWidth;
        for (std::size_t x = 0; x < TextCellWidth; ++x) {
          // The ninth column stays background for the printable codes.
          dst[x] = x < 8 && ((glyph[y] >> (7 - x)) & 1U) != 0 ? fg : bg;
        }
      }
    }
  }
}

}  // namespace

void indexRefresh(const Refresh& refresh, IndexedImage& out) {
  if (refresh.mode != GraphicsMode) {
    indexText(refresh, out);
    return;
  }
  out.width = ScreenWidth;
  out.height = ScreenHeight;
  out.pixels.assign(ScreenBytes, 0);
  std::copy_n(refresh.pixels.begin(), std::min(ScreenBytes, refresh.pixels.size()),
              out.pixels.begin());
}

void renderRefresh(const Refresh& refresh, RgbImage& out) {
  if (refresh.mode == GraphicsMode) {
    renderGraphics(refresh, out);
    return;
  }
  IndexedImage indexed;
  indexText(refresh, indexed);
  std::array<Colour, PaletteEntries> colours;
  for (std::size_t e = 0; e < PaletteEntries; ++e) colours[e] = entryColour(refresh.palette, e);
  out.width = indexed.width;
  out.height = indexed.height;
  out.rgb.resize(indexed.pixels.size() * 3);
  std::uint8_t* dst = out.rgb.data();
  for (std::uint8_t entry : indexed.pixels) {
    const Colour& c = colours[entry];
    *dst++ = c[0];
    *dst++ = c[1];
    *dst++ = c[2];
  }
}

RgbImage renderRefresh(const Refresh& refresh) {
  RgbImage image;
  renderRefresh(refresh, image);
  return image;
}

}  // namespace picture
