#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "logo_icon.hpp"
#include "resources/resource_block.hpp"

namespace {

struct Edges {
  std::size_t left, right, top, bottom;  // rows or columns outside, on each side
};

// Where the logo's orange stands; the tile and its grey rim have no red cast.
Edges logoEdges(const icon::RgbaImage& image) {
  std::size_t left = image.width, right = 0, top = image.height, bottom = 0;
  for (std::size_t y = 0; y < image.height; ++y) {
    for (std::size_t x = 0; x < image.width; ++x) {
      const std::uint8_t* p = &image.rgba[(y * image.width + x) * 4];
      if (p[0] <= p[1] + 1) continue;
      left = std::min(left, x);
      right = std::max(right, x + 1);
      top = std::min(top, y);
      bottom = std::max(bottom, y + 1);
    }
  }
  if (left >= right) return {image.width, 0, image.height, 0};
  return {left, image.width - right, top, image.height - bottom};
}

std::uint8_t alphaAt(const icon::RgbaImage& image, std::size_t x, std::size_t y) {
  return image.rgba[(y * image.width + x) * 4 + 3];
}

class IconSize : public testing::TestWithParam<std::size_t> {};

// The tile is a rounded square: see-through corners, an opaque middle, and the same outline
// seen from every side (so it is centred, too).
TEST_P(IconSize, TileIsARoundedSquareCentredInTheIcon) {
  const std::size_t size = GetParam();
  const icon::RgbaImage image =
      icon::logoIcon(icon::decodeLogo(resources::builtinResourceBlock()), size);
  ASSERT_EQ(image.width, size);
  ASSERT_EQ(image.height, size);
  ASSERT_EQ(image.rgba.size(), size * size * 4);
  // Rounded: the corner pixel lies mostly outside the tile, even where the tile fills the icon.
  EXPECT_LT(alphaAt(image, 0, 0), 128);
  EXPECT_EQ(alphaAt(image, size / 2, size / 2), 255);
  for (std::size_t y = 0; y < size; ++y) {
    for (std::size_t x = 0; x < size; ++x) {
      const std::uint8_t alpha = alphaAt(image, x, y);
      ASSERT_EQ(alpha, alphaAt(image, size - 1 - x, y)) << "at " << x << ", " << y;
      ASSERT_EQ(alpha, alphaAt(image, x, size - 1 - y)) << "at " << x << ", " << y;
      ASSERT_EQ(alpha, alphaAt(image, y, x)) << "at " << x << ", " << y;
    }
  }
}

// The logo stands in the middle of the tile, across most of its width, inside its edge.
TEST_P(IconSize, LogoFillsTheMiddleOfTheTile) {
  const std::size_t size = GetParam();
  const icon::RgbaImage image =
      icon::logoIcon(icon::decodeLogo(resources::builtinResourceBlock()), size);
  const Edges edges = logoEdges(image);
  ASSERT_LT(edges.left, size) << "no logo at all";
  EXPECT_LE(std::max(edges.left, edges.right) - std::min(edges.left, edges.right), 1U);
  EXPECT_LE(std::max(edges.top, edges.bottom) - std::min(edges.top, edges.bottom), 1U);
  EXPECT_GE(size - edges.left - edges.right, size * 7 / 10);
  EXPECT_GE(edges.left, 1U);
  for (std::size_t y = edges.top; y < size - edges.bottom; ++y) {
    for (std::size_t x = edges.left; x < size - edges.right; ++x) {
      ASSERT_EQ(alphaAt(image, x, y), 255) << "the logo shows through at " << x << ", " << y;
    }
  }
}

class MaskableSize : public testing::TestWithParam<std::size_t> {};

// The platform's mask may cut anywhere outside the safe zone's circle: the icon is opaque to its
// edges, and all of the logo lies inside that circle, centred and as wide as it allows.
TEST_P(MaskableSize, OpaqueWithTheLogoInTheSafeZone) {
  const std::size_t size = GetParam();
  const icon::RgbaImage image =
      icon::maskableIcon(icon::decodeLogo(resources::builtinResourceBlock()), size);
  ASSERT_EQ(image.width, size);
  ASSERT_EQ(image.height, size);
  const double centre = size / 2.0;
  const double safe = size * icon::MaskableSafeDiameter / 2;
  for (std::size_t y = 0; y < size; ++y) {
    for (std::size_t x = 0; x < size; ++x) {
      ASSERT_EQ(alphaAt(image, x, y), 255) << "see-through at " << x << ", " << y;
      const std::uint8_t* p = &image.rgba[(y * size + x) * 4];
      if (p[0] <= p[1] + 1) continue;
      // The farthest corner of the pixel from the middle.
      const double dx = std::max(std::abs(x - centre), std::abs(x + 1 - centre));
      const double dy = std::max(std::abs(y - centre), std::abs(y + 1 - centre));
      ASSERT_LE(dx * dx + dy * dy, safe * safe)
          << "the logo leaves the safe zone at " << x << ", " << y;
    }
  }
  const Edges edges = logoEdges(image);
  ASSERT_LT(edges.left, size) << "no logo at all";
  EXPECT_LE(std::max(edges.left, edges.right) - std::min(edges.left, edges.right), 1U);
  EXPECT_LE(std::max(edges.top, edges.bottom) - std::min(edges.top, edges.bottom), 1U);
  EXPECT_GE(size - edges.left - edges.right, size * 6 / 10);
}

INSTANTIATE_TEST_SUITE_P(ManifestSizes, MaskableSize, testing::Values(48, 192, 512),
                         [](const testing::TestParamInfo<std::size_t>& info) {
                           return std::to_string(info.param);
                         });

INSTANTIATE_TEST_SUITE_P(ThemeSizes, IconSize, testing::Values(16, 22, 24, 32, 48, 64, 128, 256),
                         [](const testing::TestParamInfo<std::size_t>& info) {
                           return std::to_string(info.param);
                         });

}  // namespace
