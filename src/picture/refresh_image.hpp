#pragma once
// Turns a refresh into a true-colour picture, the way the VGA would show it: the 256-colour
// mode at 320 x 200, the text mode at 720 x 400 in cells of 9 x 16 pixels.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/refresh.hpp"

namespace picture {

inline constexpr std::size_t TextPixelWidth = 720;
inline constexpr std::size_t TextPixelHeight = 400;
inline constexpr std::size_t TextCellWidth = 9;
inline constexpr std::size_t TextCellHeight = 16;

struct RgbImage {
  std::size_t width = 0;
  std::size_t height = 0;
  std::vector<std::uint8_t> rgb;  // width * height * 3, row by row
};

// 6-bit DAC value to 8 bits: 0 stays 0, 63 becomes 255.
constexpr std::uint8_t dacToByte(std::uint8_t value) {
  return static_cast<std::uint8_t>(((value & 63U) * 255U + 31U) / 63U);
}

// A refresh as indices into its own palette, for outputs that keep the palette: the
// 256-colour mode as it stands, the text mode drawn with its colours' palette entries.
struct IndexedImage {
  std::size_t width = 0;
  std::size_t height = 0;
  std::vector<std::uint8_t> pixels;  // width * height entries, row by row
};

// Both reuse out's storage, so a recorder can render every refresh without allocating.
void indexRefresh(const platform::Refresh& refresh, IndexedImage& out);
void renderRefresh(const platform::Refresh& refresh, RgbImage& out);
RgbImage renderRefresh(const platform::Refresh& refresh);

}  // namespace picture
