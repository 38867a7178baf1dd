#pragma once
// The built-in block that carries the font followed by the logo picture. Offsets are fixed:
// the font always occupies 18,819 bytes, so the picture's parts never move.

#include <cstddef>
#include <cstdint>
#include <span>

namespace resources {

inline constexpr std::size_t FontHeaderOffset = 0;
inline constexpr std::size_t GlyphsOffset = 9;
inline constexpr std::size_t FontBytes = 18819;
inline constexpr std::size_t PictureOffset = FontBytes;
inline constexpr std::size_t PicturePaletteOffset = PictureOffset + 8;             // 18,827
inline constexpr std::size_t PicturePixelDataOffset = PicturePaletteOffset + 768;  // 19,595

// The `ResourceBlock`: read-only, alive for the whole run.
std::span<const std::uint8_t> builtinResourceBlock();

}  // namespace resources
