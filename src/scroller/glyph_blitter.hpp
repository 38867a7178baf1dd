#pragma once

#include <array>
#include <cstdint>

#include "resources/font.hpp"

namespace scroller {

inline constexpr std::size_t VirtualScreenBytes = 64000;
// `VirtualScreen`: addressed like the shown part of VideoMemory.
using VirtualScreen = std::array<std::uint8_t, VirtualScreenBytes>;

enum class BlitMode : std::uint8_t { Overwrite, FillEmpty };

// Draws glyph `glyph` scaled by `depth` (256ths of a source pixel per destination pixel) with
// its top-left pixel at `destination`.
void drawGlyphScaled(const resources::Font& font, VirtualScreen& virtualScreen, std::uint8_t glyph,
                     std::uint16_t destination, std::uint16_t depth, BlitMode mode);

}  // namespace scroller
