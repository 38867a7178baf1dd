#pragma once
// What a glyph's pixels may be, so that the scroller and the message panel draw it as they
// expect: the space blank, shades 1 to 7 (a multiple of 8 as colour offset moves a glyph onto
// one palette band), the ornament pictures from glyph 62 on in the logo's orange entries, row 0
// left to the few marks that reach into it (the panel never shows it), and letters and digits
// clear of the last column but where M and W need it. Header only, so that build-time tools
// use the same rules without linking the intro.

#include <cstddef>
#include <cstdint>

namespace resources {

inline constexpr std::uint8_t FontGlyphWidth = 15;
inline constexpr std::uint8_t FontGlyphHeight = 19;
inline constexpr std::uint8_t FontMaxGlyphs = 66;
inline constexpr std::size_t FontGlyphBytes = std::size_t{FontGlyphWidth} * FontGlyphHeight;
inline constexpr std::uint8_t FirstPictureGlyph = 62;
inline constexpr std::uint8_t LastShade = 7;
inline constexpr std::uint8_t PictureGlyphFirstValue = 144;
inline constexpr std::uint8_t PictureGlyphLastValue = 153;

// The character a glyph stands for.
constexpr char glyphCharacter(std::size_t index) {
  return static_cast<char>(32 + index);
}

constexpr bool isLetterOrDigitGlyph(std::size_t index) {
  const char c = glyphCharacter(index);
  return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Among the shaded glyphs only '"', '%' and '\'' reach into row 0.
constexpr bool glyphMayUseRowZero(std::size_t index) {
  const char c = glyphCharacter(index);
  return c == '"' || c == '%' || c == '\'';
}

constexpr std::size_t glyphLastColumn(std::size_t index) {
  const char c = glyphCharacter(index);
  if (c == 'M' || c == 'W' || !isLetterOrDigitGlyph(index)) return FontGlyphWidth - 1u;
  return FontGlyphWidth - 2u;
}

enum class GlyphPixelFault : std::uint8_t {
  None,
  SpaceNotBlank,  // the space draws nothing
  PictureValue,   // an ornament's pixel outside 144 to 153
  Shade,          // a shaded glyph's pixel outside 1 to 7
  RowZero,        // a pixel in row 0 of a glyph that keeps it blank
  Column,         // a letter's or digit's pixel in its last column
};

// The rule that a non-zero pixel `value` at (row, column) of glyph `index` breaks, if any.
constexpr GlyphPixelFault glyphPixelFault(std::size_t index, std::size_t row, std::size_t column,
                                          std::uint8_t value) {
  if (value == 0) return GlyphPixelFault::None;
  if (index == 0) return GlyphPixelFault::SpaceNotBlank;
  if (index >= FirstPictureGlyph) {
    return value < PictureGlyphFirstValue || value > PictureGlyphLastValue
               ? GlyphPixelFault::PictureValue
               : GlyphPixelFault::None;
  }
  if (value > LastShade) return GlyphPixelFault::Shade;
  if (row == 0 && !glyphMayUseRowZero(index)) return GlyphPixelFault::RowZero;
  if (column > glyphLastColumn(index)) return GlyphPixelFault::Column;
  return GlyphPixelFault::None;
}

}  // namespace resources
