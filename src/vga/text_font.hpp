#pragma once
// The 8 x 16 font the text mode is drawn with, packed at build time from data/text_font.txt.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace vga {

// One byte per row, bit 7 is the leftmost of the 8 columns.
using TextGlyph = std::array<std::uint8_t, 16>;
inline constexpr unsigned TextFontFirst = 32;
inline constexpr unsigned TextFontLast = 126;
inline constexpr std::size_t TextFontGlyphCount = TextFontLast - TextFontFirst + 1;

// The glyphs of codes TextFontFirst to TextFontLast in order, as packed.
std::span<const TextGlyph, TextFontGlyphCount> textFontGlyphs();

// Glyph rows for code c (TextFontFirst..TextFontLast); blank for other codes.
const TextGlyph& textGlyph(std::uint8_t code);

}  // namespace vga
