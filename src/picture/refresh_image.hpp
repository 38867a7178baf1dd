#pragma once
// A refresh as the VGA would show it: the 256-colour mode at 320 x 200, the text mode at
// 720 x 400 in cells of 9 x 16 pixels. Every form is drawn in one pass over its pixels, each
// colour looked up in a table built once per refresh.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "picture/colour.hpp"
#include "platform/refresh.hpp"

namespace picture {

inline constexpr std::size_t TextPixelWidth = 720;
inline constexpr std::size_t TextPixelHeight = 400;
inline constexpr std::size_t TextCellWidth = 9;
inline constexpr std::size_t TextCellHeight = 16;

struct ImageSize {
  std::size_t width = 0;
  std::size_t height = 0;
  bool operator==(const ImageSize&) const = default;
};

// 320 x 200 for the 256-colour mode, 720 x 400 for the text mode.
ImageSize refreshSize(std::uint8_t mode);

struct RgbImage {
  std::size_t width = 0;
  std::size_t height = 0;
  std::vector<std::uint8_t> rgb;  // width * height * 3, row by row
};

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

// Memory a display owns for 32-bit pixels, such as a locked texture or a canvas's ImageData:
// `pitch` bytes from the start of one row to the next, at least refreshSize's width * 4.
struct PixelTarget {
  std::uint8_t* pixels;
  std::size_t pitch;
};

// Writes refreshSize(refresh.mode) pixels of the refresh into `target`, each one once.
void writePixels(const platform::Refresh& refresh, PixelFormat format, PixelTarget target);

}  // namespace picture
