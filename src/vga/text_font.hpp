#pragma once
// Built-in 8 x 16 font for drawing the emulated text screen.

#include <array>
#include <cstdint>

namespace vga {

// One byte per row, bit 7 is the leftmost of the 8 columns.
using TextGlyph = std::array<std::uint8_t, 16>;
inline constexpr unsigned TextFontFirst = 32;
inline constexpr unsigned TextFontLast = 126;

// Glyph rows for code c (TextFontFirst..TextFontLast); blank for other codes.
const TextGlyph& textGlyph(std::uint8_t code);

}  // namespace vga
