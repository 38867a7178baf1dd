#pragma once

#include <array>
#include <cstdint>

#include "platform/platform.hpp"
#include "resources/font.hpp"

namespace scroller {

inline constexpr std::size_t VirtualScreenBytes = platform::ScreenBytes;
// `VirtualScreen`: addressed like the shown part of VideoMemory.
using VirtualScreen = std::array<std::uint8_t, VirtualScreenBytes>;

enum class BlitMode : std::uint8_t { Overwrite, FillEmpty };

// The source rows from `first` to `last` hold all of a glyph's pixels; the rows outside them
// draw nothing, and the blitter need not visit them. first > last: the glyph has no pixel.
struct InkedRows {
  std::uint8_t first = 0;
  std::uint8_t last = UINT8_MAX;
};

// The glyph must be below the glyph count.
InkedRows findInkedRows(const resources::Font& font, std::uint8_t glyph);

// The rows a glyph `height` rows tall covers drawn at `depth`, before the composition's bottom
// cuts it, and at most MaxScaledRows: the blitter steps down its rows as it steps across its
// columns.
inline constexpr std::size_t MaxScaledRows = 256;
std::size_t scaledRows(std::uint16_t depth, std::uint8_t height);

// Draws glyph `glyph` scaled by `depth` (256ths of a source pixel per destination pixel) with
// its top-left pixel at `destination`. `inked`, when known, spares the glyph's empty rows.
void drawGlyphScaled(const resources::Font& font, VirtualScreen& virtualScreen, std::uint8_t glyph,
                     std::uint16_t destination, std::uint16_t depth, BlitMode mode,
                     InkedRows inked = {});

}  // namespace scroller
