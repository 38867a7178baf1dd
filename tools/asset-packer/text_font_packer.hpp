#pragma once
// Checking and encoding of the text mode's font source (src/vga/data/text_font.txt), packed
// into the glyph table the VGA display draws its text screen with.

#include <array>
#include <string>
#include <string_view>

#include "packer.hpp"
#include "vga/text_font.hpp"

namespace packer {

inline constexpr std::size_t TextGlyphColumns = 8;
inline constexpr std::size_t TextGlyphRows = std::tuple_size_v<vga::TextGlyph>;

using TextFont = std::array<vga::TextGlyph, vga::TextFontGlyphCount>;

// Reads the glyph grid: per glyph a line "glyph CODE [CHAR]" in code order, followed by 16 rows
// of 8 characters, '#' for a set pixel and '.' for a clear one. Blank lines and lines starting
// with '#' between glyphs are comments. Throws PackError with sourceName and the line.
TextFont parseTextFont(std::string_view text, std::string_view sourceName);

// The space draws nothing and every other glyph draws something.
void checkTextFont(const TextFont& font);

// The glyphs as a C++ translation unit defining vga::textFontGlyphs(), after the checks.
std::string textFontAsCpp(const TextFont& font);

}  // namespace packer
