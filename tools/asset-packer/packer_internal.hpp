#pragma once
// Helpers that the packer's parts share: the glyphs' names in messages, the picture glyphs'
// values, and palette entries as colours.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "packer.hpp"

namespace packer::internal {

// The glyph as its header names it; the space's character would be invisible.
inline std::string glyphName(std::size_t index) {
  const char c = static_cast<char>(32 + index);
  return "glyph " + std::to_string(32 + index) +
         (c == ' ' ? std::string(" (space)") : " " + std::string(1, c));
}

inline constexpr std::size_t FirstPictureGlyph = 62;
inline constexpr std::uint8_t PictureGlyphFirstValue = 144;
inline constexpr std::uint8_t PictureGlyphLastValue = 153;

struct Colour {
  int r, g, b;
};

inline Colour entry(const Palette& p, std::size_t i) {
  return {p[i * 3], p[i * 3 + 1], p[i * 3 + 2]};
}

inline std::string describe(Colour c) {
  return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

// Entries 1 to 8: near-white, then blue getting darker; the band of ColourOffset 0.
inline constexpr std::array<Colour, 8> BlueBand = {{{60, 60, 60},
                                                    {28, 52, 60},
                                                    {0, 40, 60},
                                                    {0, 28, 52},
                                                    {0, 16, 48},
                                                    {0, 8, 40},
                                                    {0, 0, 28},
                                                    {0, 0, 18}}};

}  // namespace packer::internal
