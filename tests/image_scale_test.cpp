/*
 * Checks how a picture's display size is chosen and how the sharp RGB stretch and the
 * nearest-pixel stretch fill it. The sharp tests mostly stretch seeded noise and compare the
 * result with the source through pixel(), so that a shifted or smeared pixel differs from what is
 * expected. Whole factors must give exact repetition, the uneven 4:3 stretch may blend only at
 * seams, and a flat picture must keep its colour. The nearest-pixel test works on one byte per
 * pixel and recomputes each source position in whole numbers.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "picture/image_scale.hpp"

namespace {

using picture::Aspect;
using picture::ImageSize;
using picture::RgbImage;

// The standard fixes the sequence of mt19937, so a seed gives the same picture on every platform
// and a failure can be repeated. Only the low byte of each number is kept.
RgbImage randomImage(std::size_t width, std::size_t height, unsigned seed) {
  std::mt19937 random(seed);
  RgbImage image{width, height, std::vector<std::uint8_t>(width * height * 3)};
  for (auto& byte : image.rgb) byte = static_cast<std::uint8_t>(random());
  return image;
}

// Points at the three bytes of one pixel inside the image's own buffer. There is no bounds check,
// and the pointer holds only while the image lives and its vector is not resized.
const std::uint8_t* pixel(const RgbImage& image, std::size_t x, std::size_t y) {
  return image.rgb.data() + (y * image.width + x) * 3;
}

TEST(DisplaySize, StretchesBothModesTo4To3OrKeepsSquarePixels) {
  struct Case {
    ImageSize source;
    std::size_t scale;
    Aspect aspect;
    ImageSize expected;
  };
  // FourThree multiplies the width by the scale and takes three quarters of it as the height: 320
  // at scale 3 is 960, and 960 * 3 / 4 = 720. Square multiplies both sides, so 720 x 400 at scale
  // 3 is 2160 x 1200.
  const std::vector<Case> cases = {
      {{320, 200}, 1, Aspect::FourThree, {320, 240}},
      {{320, 200}, 2, Aspect::FourThree, {640, 480}},
      {{320, 200}, 3, Aspect::FourThree, {960, 720}},
      {{320, 200}, 4, Aspect::FourThree, {1280, 960}},
      {{320, 200}, 5, Aspect::FourThree, {1600, 1200}},
      {{320, 200}, 6, Aspect::FourThree, {1920, 1440}},
      {{720, 400}, 1, Aspect::FourThree, {720, 540}},
      {{720, 400}, 2, Aspect::FourThree, {1440, 1080}},
      {{720, 400}, 4, Aspect::FourThree, {2880, 2160}},
      {{320, 200}, 1, Aspect::Square, {320, 200}},
      {{320, 200}, 4, Aspect::Square, {1280, 800}},
      {{720, 400}, 3, Aspect::Square, {2160, 1200}},
  };
  for (const Case& c : cases) {
    const ImageSize size = picture::displaySize(c.source, c.scale, c.aspect);
    EXPECT_EQ(size, c.expected) << c.source.width << "x" << c.source.height << " scale " << c.scale;
    // The stretched picture itself has the size asked for.
    const RgbImage out = picture::scaleSharp(randomImage(c.source.width, c.source.height, 1), size);
    EXPECT_EQ(out.width, c.expected.width);
    EXPECT_EQ(out.height, c.expected.height);
    EXPECT_EQ(out.rgb.size(), c.expected.width * c.expected.height * 3);
  }
}

TEST(ScaleSharp, IsExactPixelRepetitionWhereTheFactorIsWhole) {
  const RgbImage source = randomImage(32, 20, 2);
  for (std::size_t factor : {1U, 2U, 3U, 4U}) {
    const RgbImage out = picture::scaleSharp(source, {32 * factor, 20 * factor});
    for (std::size_t y = 0; y < out.height; ++y) {
      for (std::size_t x = 0; x < out.width; ++x) {
        // Whole-number division gives each source pixel a block of factor x factor: at factor 3,
        // output columns 3, 4 and 5 all read source column 1.
        ASSERT_EQ(0, std::memcmp(pixel(out, x, y), pixel(source, x / factor, y / factor), 3))
            << factor << " at " << x << "," << y;
      }
    }
  }
}

// The 4:3 stretch of 200 rows to 960 (4.8 rows each): every output row is one source row
// repeated, except at most two rows at each seam, which blend the two rows they lie between.
TEST(ScaleSharp, BlendsOnlyAtTheSeamsBetweenPixels) {
  const RgbImage source = randomImage(4, 200, 3);
  const RgbImage out = picture::scaleSharp(source, {16, 960});
  // Counted under the row above the seam, so index 7 stands for the seam between rows 7 and 8.
  std::vector<std::size_t> blendedAtSeam(200, 0);
  std::size_t previousRow = 0;
  for (std::size_t y = 0; y < out.height; ++y) {
    const std::size_t nearest = y * 200 / 960;
    bool exact = false;
    // The rows next to the nearest one are tried too, so that a copy sitting just across a seam is
    // still recognised. The test for 0 keeps the unsigned subtraction from wrapping round.
    for (std::size_t r = nearest == 0 ? 0 : nearest - 1;
         r <= std::min<std::size_t>(199, nearest + 1); ++r) {
      bool same = true;
      for (std::size_t x = 0; x < out.width; ++x)
        same = same && std::memcmp(pixel(out, x, y), pixel(source, x / 4, r), 3) == 0;
      if (same) {
        EXPECT_GE(r, previousRow) << "rows out of order at " << y;
        previousRow = r;
        exact = true;
        break;
      }
    }
    if (exact) continue;
    // A blend of the source rows around it: each channel lies between theirs.
    const std::size_t upper = previousRow;
    // A blend needs a row below it. The last exact row seen is its upper neighbour, which works
    // because output rows are visited from top to bottom.
    ASSERT_LT(upper + 1, 200U) << y;
    ++blendedAtSeam[upper];
    for (std::size_t x = 0; x < out.width; ++x) {
      for (std::size_t c = 0; c < 3; ++c) {
        const std::uint8_t a = pixel(source, x / 4, upper)[c];
        const std::uint8_t b = pixel(source, x / 4, upper + 1)[c];
        EXPECT_GE(pixel(out, x, y)[c], std::min(a, b)) << y;
        EXPECT_LE(pixel(out, x, y)[c], std::max(a, b)) << y;
      }
    }
  }
  std::size_t blended = 0;
  for (std::size_t seam = 0; seam < blendedAtSeam.size(); ++seam) {
    EXPECT_LE(blendedAtSeam[seam], 2U) << seam;
    blended += blendedAtSeam[seam];
  }
  EXPECT_GT(blended, 0U) << "a smooth stretch, not plain repetition";
  // The bottom source row must appear unblended, so the stretch reaches the end of the picture.
  EXPECT_EQ(previousRow, 199U);
}

TEST(ScaleSharp, FillsTheTextModeIntoTheGraphicsPicture) {
  // 720 x 400 into 1280 x 960: no whole factor across, 2 down; colours stay between the
  // neighbours' and a flat picture stays flat.
  RgbImage flat{720, 400, std::vector<std::uint8_t>(720 * 400 * 3, 0)};
  // Only red is set. Blending 170 with 170 must give 170 again, so weights that lose a fraction in
  // rounding would show up here as 169.
  for (std::size_t i = 0; i < flat.rgb.size(); i += 3) flat.rgb[i] = 170;
  const RgbImage out = picture::scaleSharp(flat, {1280, 960});
  for (std::size_t i = 0; i < out.rgb.size(); i += 3) {
    ASSERT_EQ(out.rgb[i], 170);
    ASSERT_EQ(out.rgb[i + 1], 0);
  }
}

TEST(ScaleSharp, ReusesTheOutputAndCopesWithAnEmptySource) {
  RgbImage out = picture::scaleSharp(randomImage(8, 8, 4), {64, 48});
  // The output still holds a 64 x 48 picture. It must take the new size, and its 10 * 5 * 3 = 150
  // bytes must be black, with nothing left of the old picture.
  picture::scaleSharp(RgbImage{}, {10, 5}, out);
  EXPECT_EQ(out.width, 10U);
  EXPECT_EQ(out.height, 5U);
  EXPECT_EQ(out.rgb, std::vector<std::uint8_t>(150, 0));
}

TEST(ScaleNearest, PicksTheSourcePixelUnderEachOutputPixelsCentre) {
  std::vector<std::uint8_t> source(320 * 200);
  // The values wrap at 256. Neighbours in a row differ by 7 and neighbours in a column by 193, so
  // being one pixel off in either direction is noticed.
  for (std::size_t i = 0; i < source.size(); ++i)
    source[i] = static_cast<std::uint8_t>(i * 7 + i / 320);
  for (const ImageSize size : {ImageSize{320, 200}, ImageSize{1280, 960}, ImageSize{320, 240},
                               ImageSize{640, 400}, ImageSize{100, 50}}) {
    std::vector<std::uint8_t> out;
    picture::scaleNearest(source, {320, 200}, size, out);
    ASSERT_EQ(out.size(), size.width * size.height);
    for (std::size_t y = 0; y < size.height; ++y) {
      for (std::size_t x = 0; x < size.width; ++x) {
        // The centre (x + 1/2) * 320 / width with both sides doubled, to stay in whole numbers. At
        // width 100, column 0 reads source column 320 / 200 = 1, where scaling the left edge would
        // read 0.
        const std::size_t sx = (2 * x + 1) * 320 / (2 * size.width);
        const std::size_t sy = (2 * y + 1) * 200 / (2 * size.height);
        ASSERT_EQ(out[y * size.width + x], source[sy * 320 + sx])
            << size.width << " " << x << "," << y;
      }
    }
  }
}

}  // namespace
