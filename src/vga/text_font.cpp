/*
 * Finds a glyph by its code, with one shared blank for the rest.
 */
#include "vga/text_font.hpp"

namespace vga {

const TextGlyph& textGlyph(std::uint8_t code) {
  static constexpr TextGlyph Blank{};
  if (code < TextFontFirst || code > TextFontLast) return Blank;
  return textFontGlyphs()[code - TextFontFirst];
}

}  // namespace vga
