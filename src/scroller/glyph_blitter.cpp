#include "scroller/glyph_blitter.hpp"

#include <cassert>

namespace scroller {
namespace {

// Offset of row 68, column 0: a glyph stops once its next row would start beyond it.
constexpr std::uint16_t BottomLimit = 21760;
constexpr std::uint16_t RowBytes = 320;

// Both directions step by `depth` in 1/256 source pixels; the 8-bit fractions carry whole
// source pixels, so no pixel costs a multiply or a divide.
template <BlitMode Mode>
void blit(const std::uint8_t* source, std::uint8_t* screen, std::uint16_t destination,
          std::uint16_t depth, std::uint8_t width, std::uint8_t height, std::uint8_t colourOffset) {
  const std::uint8_t* sourceRow = source;
  std::uint16_t destinationRow = destination;
  std::uint8_t rowsConsumed = 0;
  auto verticalFraction = static_cast<std::uint8_t>(2u * depth);
  for (;;) {
    std::uint8_t* to = screen + destinationRow;
    std::uint8_t columnsConsumed = 0;
    std::uint8_t horizontalFraction = 0;
    for (;;) {
      const std::uint8_t pixel = sourceRow[columnsConsumed];
      if (pixel != 0 && (Mode == BlitMode::Overwrite || *to == 0)) {
        *to = static_cast<std::uint8_t>(pixel + colourOffset);
      }
      ++to;
      const unsigned sum = horizontalFraction + unsigned{depth};
      horizontalFraction = static_cast<std::uint8_t>(sum);
      const unsigned moved = sum >> 8;
      if (moved == 0) continue;
      columnsConsumed = static_cast<std::uint8_t>(columnsConsumed + moved);
      if (columnsConsumed >= width) break;
    }
    destinationRow = static_cast<std::uint16_t>(destinationRow + RowBytes);
    if (destinationRow > BottomLimit) return;
    const unsigned sum = verticalFraction + unsigned{depth};
    verticalFraction = static_cast<std::uint8_t>(sum);
    const auto rowsMoved = static_cast<std::uint8_t>(sum >> 8);
    rowsConsumed = static_cast<std::uint8_t>(rowsConsumed + rowsMoved);
    if (rowsConsumed >= height) return;
    sourceRow += static_cast<std::size_t>(width) * rowsMoved;
  }
}

}  // namespace

void drawGlyphScaled(const resources::Font& font, VirtualScreen& virtualScreen, std::uint8_t glyph,
                     std::uint16_t destination, std::uint16_t depth, BlitMode mode) {
  assert(depth >= 1);
  const resources::GlyphMetrics& m = font.metrics();
  if (mode == BlitMode::Overwrite) {
    blit<BlitMode::Overwrite>(font.glyph(glyph), virtualScreen.data(), destination, depth, m.width,
                              m.height, font.ColourOffset);
  } else {
    blit<BlitMode::FillEmpty>(font.glyph(glyph), virtualScreen.data(), destination, depth, m.width,
                              m.height, font.ColourOffset);
  }
}

}  // namespace scroller
