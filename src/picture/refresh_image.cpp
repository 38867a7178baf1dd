#include "picture/refresh_image.hpp"

#include <algorithm>
#include <array>
#include <cstring>

#include "vga/text_font.hpp"
#include "vga/text_screen.hpp"

namespace picture {
namespace {

using platform::GraphicsMode;
using platform::Refresh;
using platform::ScreenHeight;
using platform::ScreenWidth;

// Every picture is drawn from a table of the palette's 256 colours, in whatever form the
// output keeps a pixel: a palette index, three bytes or four. Pixels are stored as their bytes
// so that the output may be any byte buffer.
template <typename Pixel>
using Table = std::array<Pixel, platform::PaletteEntries>;

template <typename Pixel>
void store(std::uint8_t* at, const Pixel& pixel) {
  std::memcpy(at, &pixel, sizeof pixel);
}

// Pixels the refresh does not carry show entry 0.
template <typename Pixel>
void drawGraphics(std::span<const std::uint8_t> screen, const Table<Pixel>& colours,
                  std::uint8_t* out, std::size_t pitch) {
  for (std::size_t y = 0; y < ScreenHeight; ++y) {
    std::uint8_t* dst = out + y * pitch;
    const std::size_t start = y * ScreenWidth;
    const std::size_t carried =
        std::min(ScreenWidth, screen.size() - std::min(screen.size(), start));
    for (std::size_t x = 0; x < carried; ++x) {
      store(dst + x * sizeof(Pixel), colours[screen[start + x]]);
    }
    for (std::size_t x = carried; x < ScreenWidth; ++x) store(dst + x * sizeof(Pixel), colours[0]);
  }
}

// Cells the refresh does not carry are blank, on entry 0.
template <typename Pixel>
void drawText(std::span<const std::uint8_t> cells, const Table<Pixel>& colours, std::uint8_t* out,
              std::size_t pitch) {
  constexpr std::size_t cellBytes = TextCellWidth * sizeof(Pixel);
  for (std::size_t row = 0; row < vga::TextRows; ++row) {
    for (std::size_t column = 0; column < vga::TextColumns; ++column) {
      const std::size_t cell = (row * vga::TextColumns + column) * 2;
      const bool carried = cell + 1 < cells.size();
      const vga::TextGlyph& glyph = vga::textGlyph(carried ? cells[cell] : 0);
      const std::uint8_t attribute = carried ? cells[cell + 1] : 0;
      const Pixel fg = colours[vga::TextColourEntries[attribute & 0x0F]];
      // Bit 7 is the blink bit, so the background has eight colours.
      const Pixel bg = colours[vga::TextColourEntries[(attribute >> 4) & 0x07]];
      std::uint8_t* dst = out + row * TextCellHeight * pitch + column * cellBytes;
      for (std::size_t y = 0; y < TextCellHeight; ++y, dst += pitch) {
        const std::uint8_t bits = glyph[y];
        for (std::size_t x = 0; x < 8; ++x) {
          store(dst + x * sizeof(Pixel), ((bits >> (7 - x)) & 1U) != 0 ? fg : bg);
        }
        // The ninth column stays background for the printable codes.
        store(dst + 8 * sizeof(Pixel), bg);
      }
    }
  }
}

template <typename Pixel>
void draw(const Refresh& refresh, const Table<Pixel>& colours, std::uint8_t* out,
          std::size_t pitch) {
  if (refresh.mode == GraphicsMode) {
    drawGraphics(refresh.pixels, colours, out, pitch);
  } else {
    drawText(refresh.pixels, colours, out, pitch);
  }
}

constexpr Table<std::uint8_t> Identity = [] {
  Table<std::uint8_t> table{};
  for (std::size_t e = 0; e < table.size(); ++e) table[e] = static_cast<std::uint8_t>(e);
  return table;
}();

}  // namespace

ImageSize refreshSize(std::uint8_t mode) {
  if (mode == GraphicsMode) return {ScreenWidth, ScreenHeight};
  return {TextPixelWidth, TextPixelHeight};
}

void indexRefresh(const Refresh& refresh, IndexedImage& out) {
  const ImageSize size = refreshSize(refresh.mode);
  out.width = size.width;
  out.height = size.height;
  if (refresh.mode != GraphicsMode) {
    out.pixels.resize(size.width * size.height);
    drawText(refresh.pixels, Identity, out.pixels.data(), size.width);
    return;
  }
  // The 256-colour mode is its own indices.
  out.pixels.assign(platform::ScreenBytes, 0);
  std::copy_n(refresh.pixels.begin(), std::min(platform::ScreenBytes, refresh.pixels.size()),
              out.pixels.begin());
}

void renderRefresh(const Refresh& refresh, RgbImage& out) {
  const ImageSize size = refreshSize(refresh.mode);
  out.width = size.width;
  out.height = size.height;
  out.rgb.resize(size.width * size.height * 3);
  draw(refresh, rgbTable(refresh.palette), out.rgb.data(), size.width * 3);
}

RgbImage renderRefresh(const Refresh& refresh) {
  RgbImage image;
  renderRefresh(refresh, image);
  return image;
}

void writePixels(const Refresh& refresh, PixelFormat format, PixelTarget target) {
  draw(refresh, pixelTable(refresh.palette, format), target.pixels, target.pitch);
}

}  // namespace picture
