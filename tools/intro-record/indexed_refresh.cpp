/*
 * Turns a refresh into one palette index per pixel. The 256-colour mode copies its bytes; the text
 * mode draws its cells, a character byte followed by an attribute byte, as glyphs in two palette
 * entries.
 */
#include "indexed_refresh.hpp"

#include <algorithm>

#include "platform/refresh_image.hpp"
#include "platform/text_font.hpp"
#include "platform/text_screen.hpp"

namespace record {

void indexRefresh(const platform::Refresh& refresh, IndexedImage& out) {
  using namespace platform;
  if (refresh.mode == GraphicsMode) {
    out.size = {ScreenWidth, ScreenHeight};
    out.pixels.assign(ScreenBytes, 0);
    // A short pixel buffer leaves the rest at entry 0.
    std::copy_n(refresh.pixels.begin(), std::min(ScreenBytes, refresh.pixels.size()),
                out.pixels.begin());
    return;
  }
  out.size = {TextPixelWidth, TextPixelHeight};
  out.pixels.assign(TextPixelWidth * TextPixelHeight, 0);
  for (std::size_t row = 0; row < TextRows; ++row) {
    for (std::size_t column = 0; column < TextColumns; ++column) {
      const std::size_t cell = (row * TextColumns + column) * 2;
      // Cells missing at the end keep entry 0.
      if (cell + 1 >= refresh.pixels.size()) return;
      const TextGlyph& glyph = textGlyph(refresh.pixels[cell]);
      const std::uint8_t attribute = refresh.pixels[cell + 1];
      // Attribute 0x1F gives foreground colour 15 and background colour 1, which the table turns
      // into palette entries.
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

}  // namespace record
