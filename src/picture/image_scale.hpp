#pragma once
// Presents the VGA's pictures at a larger size with sharp pixels: the 320 x 200 and 720 x 400
// modes both filled a 4:3 screen, so their pixels were not square.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "picture/refresh_image.hpp"

namespace picture {

enum class Aspect : std::uint8_t {
  FourThree,  // stretched to fill a 4:3 screen, as the VGA showed it
  Square,     // 1:1 pixels
};

// The size a picture of `source` size is shown at: `scale` times its width, and a height that
// makes it 4:3 or keeps its pixels square.
ImageSize displaySize(ImageSize source, std::size_t scale, Aspect aspect);
// The picture that a scaled output shows either mode in, as both filled the same screen: the
// 256-colour mode's display size.
ImageSize screenSize(std::size_t scale, Aspect aspect);
// The scale of a picture of the screen that names none: the recorder's GIF and video, and every
// screenshot in the crt look (1280 x 960 at 4:3).
inline constexpr std::size_t ScreenPictureScale = 4;

// Sharp-pixel stretch to `size`: every pixel first grows by the largest whole factor that fits
// in each direction (nearest neighbour), then a bilinear stretch covers the rest, so only the
// seams between pixels are blended. Where the whole factor fits exactly the result is exact.
// Reuses out's storage.
void scaleSharp(const RgbImage& source, ImageSize size, RgbImage& out);
RgbImage scaleSharp(const RgbImage& source, ImageSize size);
// The same stretch of 32-bit pixels in any byte order (each byte is scaled on its own, so the
// colours equal scaleSharp's): `pixels` holds source.width * source.height of them, and the
// output rows go `target.pitch` bytes apart, as in a texture.
void scaleSharp32(std::span<const std::uint8_t> pixels, ImageSize source, ImageSize size,
                  PixelTarget target);
// Output rows [first, end) of a stretch; first == end is none.
struct SharpRows {
  std::size_t first = 0;
  std::size_t end = 0;
};
// scaleSharp32 from one size to another, with what depends only on the two sizes worked out
// once, for a display that grows every refresh.
class SharpScaler {
 public:
  SharpScaler(ImageSize source, ImageSize size);
  SharpScaler(SharpScaler&&) noexcept;
  SharpScaler& operator=(SharpScaler&&) noexcept;
  ~SharpScaler();

  ImageSize source() const;
  ImageSize size() const;
  void scale(std::span<const std::uint8_t> pixels, PixelTarget target);
  // The same, written only where it changed: `previous` holds the source pixels last grown into
  // `target` (which holds that picture), and becomes these. Returns the rows written. A source
  // too short for its size gives black, all of it written.
  SharpRows scaleChanges(std::span<const std::uint8_t> pixels, std::span<std::uint8_t> previous,
                         PixelTarget target);

  struct Stretch;

 private:
  std::unique_ptr<Stretch> stretch_;
  std::vector<std::uint8_t> changed_;  // a flag for each source row
};

// One output column (or row) of the sharp stretch from `source` pixels to `target`: the two
// source pixels it lies between and the weight of the second, in 1/256 (0: a copy of the first).
struct SharpTap {
  std::size_t first;
  std::size_t second;
  std::uint32_t weight;
};
std::vector<SharpTap> sharpTaps(std::size_t source, std::size_t target);

// The seams' blend of two rows of bytes with the second's weight in 1/256, as the sharp
// stretch draws them: (a (256 - w) + b w + 128) / 256.
void blendSharp(const std::uint8_t* a, const std::uint8_t* b, std::uint32_t weight,
                std::size_t bytes, std::uint8_t* out);

// Nearest-neighbour stretch of an indexed picture to `size`: keeps its colours exact, for
// outputs with a palette. `pixels` holds source.width * source.height bytes; reuses out.
void scaleNearest(std::span<const std::uint8_t> pixels, ImageSize source, ImageSize size,
                  std::vector<std::uint8_t>& out);

}  // namespace picture
