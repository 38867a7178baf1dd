// Placeholder block until the packed art lands: the font header, blank glyphs and a black
// picture.
#include <array>

#include "resources/resource_block.hpp"

namespace resources {
namespace {

// Rounds up so that a shorter last run is counted: 26,250 pixels take 102 runs of 256 and one of
// 138.
constexpr std::size_t PixelRuns = (250 * 105 + 255) / 256;
constexpr std::size_t BlockSize = PicturePixelDataOffset + PixelRuns * 3;

constexpr std::array<std::uint8_t, BlockSize> makeBlock() {
  std::array<std::uint8_t, BlockSize> b{};
  const char sig[] = "VGACHR";
  for (int i = 0; i < 6; ++i) b[i] = static_cast<std::uint8_t>(sig[i]);
  b[6] = 15;
  b[7] = 19;
  b[8] = 66;
  b[PictureOffset] = 'K';
  b[PictureOffset + 1] = 'O';
  b[PictureOffset + 2] = 'B';
  b[PictureOffset + 3] = 0xFE;
  b[PictureOffset + 4] = 250;
  b[PictureOffset + 6] = 105;
  std::size_t left = 250 * 105;
  for (std::size_t r = 0; r < PixelRuns; ++r) {
    const std::size_t n = left > 256 ? 256 : left;
    b[PicturePixelDataOffset + r * 3] = 0xFE;
    // The count byte is one less than the run's length, so 256 fits as 255 and the last 138 as
    // 137. The value byte before it keeps its 0.
    b[PicturePixelDataOffset + r * 3 + 2] = static_cast<std::uint8_t>(n - 1);
    left -= n;
  }
  return b;
}

constexpr auto Block = makeBlock();

}  // namespace

std::span<const std::uint8_t> builtinResourceBlock() {
  return Block;
}

}  // namespace resources
