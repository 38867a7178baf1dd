#pragma once
// Which characters a font of a given glyph count draws, in the scroller and in the panel, and
// the error for a character it does not draw.

#include <cstddef>
#include <cstdint>
#include <string>

#include "packer.hpp"

namespace intropack {

enum class TextKind : std::uint8_t { Scroll, Message };

// The scroller draws a small letter (61h and above) with its capital's glyph; the panel draws
// every character with its own glyph.
constexpr bool drawsByte(TextKind kind, std::size_t glyphCount, unsigned byte) {
  if (byte < 32 || byte > 255) return false;
  const unsigned shown = kind == TextKind::Scroll && byte >= 0x61 ? byte - 0x20 : byte;
  return shown - 32 < glyphCount;
}

// "FILE:LINE:COLUMN: "é" (U+00E9) is not in the font; the nearest it has: "E"".
[[noreturn]] void characterOutsideFont(const packer::Place& where, char32_t c, TextKind kind,
                                       std::size_t glyphCount);

}  // namespace intropack
