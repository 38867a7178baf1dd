#include "panel/message_line.hpp"

namespace panel {

void drawGlyph(const resources::Font& font, std::uint8_t index, resources::PanelBuffer& buffer,
               std::uint16_t destination) {
  const resources::GlyphMetrics& m = font.metrics();
  if (m.width == 0 || m.height == 0) return;
  // Lines are not clipped: a cell that would run past the buffer or read past the font block
  // is not drawn at all, rather than written out of bounds.
  const std::size_t lastByte =
      static_cast<std::size_t>(destination) + (m.height - 1u) * resources::PanelRowBytes + m.width;
  const std::size_t glyphEnd =
      resources::GlyphsOffset + (static_cast<std::size_t>(index) + 1u) * m.size;
  if (lastByte > buffer.size() || glyphEnd > font.block().size()) return;

  const std::uint8_t* source = font.glyph(index);
  std::uint8_t* rowStart = buffer.data() + destination;
  const std::uint8_t offset = font.ColourOffset;
  for (std::uint8_t row = 0; row < m.height; ++row) {
    // A select, not a branch: glyph pixels and holes alternate too irregularly to predict.
    for (std::uint8_t column = 0; column < m.width; ++column) {
      const std::uint8_t p = *source++;
      rowStart[column] = p != 0 ? static_cast<std::uint8_t>(p + offset) : rowStart[column];
    }
    rowStart += resources::PanelRowBytes;
  }
}

void drawMessageLine(resources::Font& font, const std::uint8_t* text,
                     resources::PanelBuffer& buffer, std::uint16_t destination) {
  std::uint16_t pen = destination;
  for (;;) {
    const std::uint8_t b = *text++;
    if (b == 0) return;
    if (b == 1) {
      font.ColourOffset = *text++;  // whatever its value, 0 included
      continue;
    }
    const auto index = static_cast<std::uint8_t>(b - 32);
    if (index < font.metrics().count) {
      drawGlyph(font, index, buffer, pen);
      pen = static_cast<std::uint16_t>(pen + font.metrics().width);
    }
  }
}

}  // namespace panel
