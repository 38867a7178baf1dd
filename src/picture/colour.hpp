#pragma once
// The DAC's colours as 8-bit pixels: the one conversion from its 6-bit components, and the
// 256-entry tables that every picture of a refresh is looked up through.

#include <array>
#include <cstdint>

#include "platform/platform.hpp"

namespace picture {

// 6-bit DAC value to 8 bits: 0 stays 0, 63 becomes 255, the steps between as even as whole
// numbers allow. Only the low six bits count, as in the DAC.
constexpr std::uint8_t dacToByte(std::uint8_t value) {
  return static_cast<std::uint8_t>(((value & 63U) * 255U + 31U) / 63U);
}

// How a 32-bit pixel holds its colour.
enum class PixelFormat : std::uint8_t {
  Rgba,  // bytes red, green, blue, alpha in memory: a canvas's ImageData
  Argb,  // the value 0xAARRGGBB in the machine's byte order: SDL's ARGB8888
};

using Rgb = std::array<std::uint8_t, 3>;
using RgbTable = std::array<Rgb, platform::PaletteEntries>;
// Opaque 32-bit pixels, each to be stored as its four bytes in memory order.
using PixelTable = std::array<std::uint32_t, platform::PaletteEntries>;

RgbTable rgbTable(const platform::Palette& palette);
PixelTable pixelTable(const platform::Palette& palette, PixelFormat format);

}  // namespace picture
