// What a refresh looks like as pixels in every output's form, and at what size and place it
// is shown.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "picture/colour.hpp"
#include "picture/image_scale.hpp"
#include "picture/letterbox.hpp"
#include "picture/refresh_image.hpp"
#include "picture/video_frame.hpp"
#include "vga/text_font.hpp"
#include "vga/text_screen.hpp"

namespace {

using picture::Aspect;
using picture::ImageSize;
using picture::RgbImage;

// ---- Colours and refresh pictures ----

TEST(Colour, ScalesSixBitValuesSoThat0Is0And63Is255) {
  EXPECT_EQ(picture::dacToByte(0), 0);
  EXPECT_EQ(picture::dacToByte(63), 255);
  EXPECT_EQ(picture::dacToByte(42), 170);
  EXPECT_EQ(picture::dacToByte(21), 85);
}

TEST(RefreshImage, GraphicsModeIs320By200InThePalettesColours) {
  std::vector<std::uint8_t> pixels(64000, 0);
  pixels[199 * 320 + 319] = 5;
  platform::Palette palette{};
  palette[5 * 3] = 63;
  palette[5 * 3 + 2] = 21;
  const picture::RgbImage image =
      picture::renderRefresh({1, platform::GraphicsMode, pixels, palette});
  ASSERT_EQ(image.width, 320U);
  ASSERT_EQ(image.height, 200U);
  const std::size_t last = (199 * 320 + 319) * 3;
  EXPECT_EQ(image.rgb[last], 255);
  EXPECT_EQ(image.rgb[last + 1], 0);
  EXPECT_EQ(image.rgb[last + 2], 85);
  EXPECT_EQ(image.rgb[0], 0);
}

TEST(RefreshImage, TextModeIs720By400WithNinePixelCells) {
  vga::TextScreen screen;
  screen.write("\xdb");  // not in the font: drawn blank
  screen.write("A");
  const platform::Palette palette = vga::standardTextPalette();
  const picture::RgbImage image =
      picture::renderRefresh({1, platform::TextMode, screen.cells(), palette});
  ASSERT_EQ(image.width, 720U);
  ASSERT_EQ(image.height, 400U);
  const vga::TextGlyph& a = vga::textGlyph('A');
  std::size_t lit = 0;
  for (std::size_t y = 0; y < 16; ++y) {
    for (std::size_t x = 0; x < 9; ++x) {
      const std::uint8_t red = image.rgb[(y * 720 + 9 + x) * 3];
      const bool on = x < 8 && ((a[y] >> (7 - x)) & 1U) != 0;
      EXPECT_EQ(red, on ? 170 : 0) << "cell 1, x " << x << " y " << y;
      lit += on;
      EXPECT_EQ(image.rgb[(y * 720 + x) * 3], 0) << "cell 0 is blank";
    }
  }
  EXPECT_GT(lit, 10U);
}

// Every output's form of a refresh shows the same colours: the palette indices of the GIF, the
// RGB of the PNGs and the video, and the 32-bit pixels of the window and the page, whose
// rows may be padded.
TEST(RefreshImage, EveryFormShowsTheSameColoursInItsOwnLayout) {
  std::mt19937 random(7);
  platform::Palette palette;
  for (auto& component : palette) component = static_cast<std::uint8_t>(random() % 64);
  std::vector<std::uint8_t> screen(64000);
  for (auto& pixel : screen) pixel = static_cast<std::uint8_t>(random());
  std::vector<std::uint8_t> cells(4000);  // every code and attribute, blink bit too
  for (auto& byte : cells) byte = static_cast<std::uint8_t>(random());

  for (const platform::Refresh& refresh :
       {platform::Refresh{1, platform::GraphicsMode, screen, palette},
        platform::Refresh{2, platform::TextMode, cells, palette}}) {
    const ImageSize size = picture::refreshSize(refresh.mode);
    SCOPED_TRACE(size.width);
    picture::IndexedImage indexed;
    picture::indexRefresh(refresh, indexed);
    const RgbImage rgb = picture::renderRefresh(refresh);
    ASSERT_EQ(indexed.pixels.size(), size.width * size.height);
    ASSERT_EQ(rgb.rgb.size(), size.width * size.height * 3);
    const std::size_t pitch = size.width * 4 + 12;
    constexpr std::uint8_t Untouched = 0xA5;
    std::vector<std::uint8_t> rgba(pitch * size.height, Untouched);
    std::vector<std::uint8_t> argb(pitch * size.height, Untouched);
    picture::writePixels(refresh, picture::PixelFormat::Rgba, {rgba.data(), pitch});
    picture::writePixels(refresh, picture::PixelFormat::Argb, {argb.data(), pitch});

    const picture::RgbTable colours = picture::rgbTable(palette);
    for (std::size_t y = 0; y < size.height; ++y) {
      for (std::size_t x = 0; x < size.width; ++x) {
        const std::size_t i = y * size.width + x;
        const picture::Rgb& c = colours[indexed.pixels[i]];
        ASSERT_TRUE(std::equal(c.begin(), c.end(), rgb.rgb.begin() + i * 3)) << x << "," << y;
        const std::uint8_t* p = rgba.data() + y * pitch + x * 4;
        ASSERT_EQ((std::vector<int>{p[0], p[1], p[2], p[3]}),
                  (std::vector<int>{c[0], c[1], c[2], 255}))
            << x << "," << y;
        std::uint32_t value;
        std::memcpy(&value, argb.data() + y * pitch + x * 4, 4);
        ASSERT_EQ(value, 0xFF000000U | std::uint32_t{c[0]} << 16 | std::uint32_t{c[1]} << 8 | c[2])
            << x << "," << y;
      }
      for (std::size_t b = size.width * 4; b < pitch; ++b) {
        ASSERT_EQ(rgba[y * pitch + b], Untouched) << "row padding " << y;
        ASSERT_EQ(argb[y * pitch + b], Untouched) << "row padding " << y;
      }
    }
  }
}

// The text mode's pixels are the palette entries of its attribute colours: bit 7 blinks rather
// than brightening the background, and the ninth column is background.
TEST(RefreshImage, TextCellsUseTheirAttributesColourEntries) {
  std::vector<std::uint8_t> cells(4000, 0);
  cells[0] = 'A';
  cells[1] = 0xEC;  // blink, background 6 (entry 20), foreground 12 (entry 60)
  picture::IndexedImage image;
  picture::indexRefresh({1, platform::TextMode, cells, vga::standardTextPalette()}, image);
  const vga::TextGlyph& a = vga::textGlyph('A');
  for (std::size_t y = 0; y < 16; ++y) {
    for (std::size_t x = 0; x < 9; ++x) {
      const bool on = x < 8 && ((a[y] >> (7 - x)) & 1U) != 0;
      EXPECT_EQ(image.pixels[y * 720 + x], on ? 60 : 20) << x << "," << y;
    }
  }
  EXPECT_EQ(image.pixels[9], 0) << "the next cell, (0, 0)";
}

// ---- Scaling ----

RgbImage randomImage(std::size_t width, std::size_t height, unsigned seed) {
  std::mt19937 random(seed);
  RgbImage image{width, height, std::vector<std::uint8_t>(width * height * 3)};
  for (auto& byte : image.rgb) byte = static_cast<std::uint8_t>(random());
  return image;
}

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
  std::vector<std::size_t> blendedAtSeam(200, 0);
  std::size_t previousRow = 0;
  for (std::size_t y = 0; y < out.height; ++y) {
    const std::size_t nearest = y * 200 / 960;
    bool exact = false;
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
  EXPECT_EQ(previousRow, 199U);
}

// The stretch done one output pixel at a time from its definition: the centre of each output
// pixel in the whole-factor picture, between two pixels there, the second weighted in 1/256.
RgbImage plainSharpStretch(const RgbImage& source, ImageSize size) {
  struct Tap {
    std::size_t first, second;
    int weight;
  };
  const auto taps = [](std::size_t from, std::size_t to) {
    std::vector<Tap> out(to);
    const std::size_t factor = std::max<std::size_t>(1, to / from);
    const std::size_t grown = from * factor;
    for (std::size_t i = 0; i < to; ++i) {
      const double position = std::clamp((i + 0.5) * grown / static_cast<double>(to) - 0.5, 0.0,
                                         static_cast<double>(grown - 1));
      const auto left = static_cast<std::size_t>(position);
      const std::size_t right = std::min(left + 1, grown - 1);
      const int weight = static_cast<int>((position - static_cast<double>(left)) * 256.0 + 0.5);
      out[i] = {left / factor, right / factor, left / factor == right / factor ? 0 : weight};
      if (out[i].weight >= 256) out[i] = {out[i].second, out[i].second, 0};
    }
    return out;
  };
  const auto mix = [](int a, int b, int w) { return (a * (256 - w) + b * w + 128) >> 8; };
  const std::vector<Tap> columns = taps(source.width, size.width);
  const std::vector<Tap> rows = taps(source.height, size.height);
  RgbImage out{size.width, size.height, std::vector<std::uint8_t>(size.width * size.height * 3)};
  for (std::size_t y = 0; y < size.height; ++y) {
    for (std::size_t x = 0; x < size.width; ++x) {
      for (std::size_t c = 0; c < 3; ++c) {
        const Tap& col = columns[x];
        const Tap& row = rows[y];
        const auto at = [&](std::size_t sx, std::size_t sy) { return pixel(source, sx, sy)[c]; };
        const int upper = mix(at(col.first, row.first), at(col.second, row.first), col.weight);
        const int lower = mix(at(col.first, row.second), at(col.second, row.second), col.weight);
        out.rgb[(y * size.width + x) * 3 + c] =
            static_cast<std::uint8_t>(mix(upper, lower, row.weight));
      }
    }
  }
  return out;
}

// The fast paths (whole repetition, gathered seams, sixteen bytes at a time) against the
// definition, at the sizes the outputs use and at awkward small ones.
TEST(ScaleSharp, MatchesItsPlainDefinitionAtEverySize) {
  const std::vector<std::pair<ImageSize, ImageSize>> cases = {
      {{320, 200}, {1280, 960}}, {{720, 400}, {1280, 960}},  {{320, 200}, {320, 240}},
      {{720, 400}, {720, 540}},  {{320, 200}, {1600, 1200}}, {{320, 200}, {960, 600}},
      {{7, 5}, {23, 17}},        {{3, 3}, {4, 4}},           {{1, 1}, {5, 7}},
      {{5, 2}, {15, 2}},         {{17, 3}, {17, 3}},
  };
  for (const auto& [from, to] : cases) {
    const RgbImage source = randomImage(from.width, from.height, 9);
    const RgbImage out = picture::scaleSharp(source, to);
    ASSERT_EQ(out.rgb, plainSharpStretch(source, to).rgb)
        << from.width << "x" << from.height << " to " << to.width << "x" << to.height;
  }
}

// The 32-bit stretch, as the window draws into a texture, is the same stretch of every byte:
// three of them from one picture and the fourth from another, into rows with room between
// them that stays untouched.
TEST(ScaleSharp, Of32BitPixelsScalesEachByteAsTheRgbStretchDoes) {
  const std::vector<std::pair<ImageSize, ImageSize>> cases = {
      {{320, 200}, {1280, 960}}, {{720, 400}, {1280, 960}}, {{320, 200}, {1000, 750}},
      {{720, 400}, {1440, 800}}, {{7, 5}, {23, 17}},        {{1, 1}, {5, 7}},
      {{5, 2}, {15, 2}},
  };
  constexpr std::uint8_t Untouched = 0xA5;
  for (const auto& [from, to] : cases) {
    const RgbImage colours = randomImage(from.width, from.height, 3);
    const RgbImage fourth = randomImage(from.width, from.height, 5);
    std::vector<std::uint8_t> pixels(from.width * from.height * 4);
    for (std::size_t i = 0; i < from.width * from.height; ++i) {
      std::copy_n(colours.rgb.begin() + static_cast<std::ptrdiff_t>(i * 3), 3,
                  pixels.begin() + static_cast<std::ptrdiff_t>(i * 4));
      pixels[i * 4 + 3] = fourth.rgb[i * 3];
    }
    const std::size_t pitch = to.width * 4 + 12;
    std::vector<std::uint8_t> out(pitch * to.height, Untouched);
    picture::scaleSharp32(pixels, from, to, {out.data(), pitch});
    const RgbImage expected = plainSharpStretch(colours, to);
    const RgbImage expectedFourth = plainSharpStretch(fourth, to);
    const std::string name = std::to_string(from.width) + "x" + std::to_string(from.height) +
                             " to " + std::to_string(to.width) + "x" + std::to_string(to.height);
    for (std::size_t y = 0; y < to.height; ++y) {
      for (std::size_t x = 0; x < to.width; ++x) {
        const std::uint8_t* got = out.data() + y * pitch + x * 4;
        const std::size_t at = (y * to.width + x) * 3;
        ASSERT_TRUE(got[0] == expected.rgb[at] && got[1] == expected.rgb[at + 1] &&
                    got[2] == expected.rgb[at + 2] && got[3] == expectedFourth.rgb[at])
            << name << ", pixel " << x << "," << y;
      }
      for (std::size_t i = to.width * 4; i < pitch; ++i) {
        ASSERT_EQ(out[y * pitch + i], Untouched) << name << ", row " << y;
      }
    }
  }
  // Too few source pixels for the size given: black, as an empty source.
  std::vector<std::uint8_t> out(4 * 3 * 4, Untouched);
  picture::scaleSharp32(std::vector<std::uint8_t>(10), {4, 4}, {4, 3}, {out.data(), 16});
  EXPECT_EQ(out, std::vector<std::uint8_t>(48, 0));
}

// A scaler kept for the sizes grows each picture as scaleSharp32 does; grown again only where
// the source changed, the picture is the whole stretch's: the rows
// reported are those drawn from a changed source row (a seam row from either of its two), the
// others keep what they held, and the kept copy becomes the source.
TEST(ScaleSharp, OnlyWhereTheSourceChangedLeavesTheWholeStretch) {
  struct Step {
    const char* what;
    std::vector<std::size_t> rows;  // source rows changed
    bool everyRow = false;
  };
  const std::vector<Step> steps = {
      {"nothing", {}},           {"the top row", {0}},
      {"the bottom row", {199}}, {"two far apart", {40, 170}},
      {"every row", {}, true},
  };
  for (const ImageSize to : {ImageSize{762, 572}, ImageSize{1280, 960}, ImageSize{320, 200}}) {
    SCOPED_TRACE(std::to_string(to.width) + " x " + std::to_string(to.height));
    const ImageSize from{320, 200};
    const std::size_t rowBytes = from.width * 4;
    std::vector<std::uint8_t> pixels(from.height * rowBytes);
    std::mt19937 random(11);
    for (auto& byte : pixels) byte = static_cast<std::uint8_t>(random());
    std::vector<std::uint8_t> kept = pixels;
    std::vector<std::uint8_t> out(to.width * to.height * 4);
    picture::SharpScaler scaler(from, to);
    scaler.scale(pixels, {out.data(), to.width * 4});
    const std::vector<picture::SharpTap> taps = picture::sharpTaps(from.height, to.height);
    for (const Step& step : steps) {
      SCOPED_TRACE(step.what);
      std::vector<bool> changed(from.height, step.everyRow);
      for (const std::size_t row : step.rows) changed[row] = true;
      for (std::size_t y = 0; y < from.height; ++y) {
        if (changed[y]) pixels[y * rowBytes + random() % rowBytes] ^= 0x5A;
      }
      const std::vector<std::uint8_t> before = out;
      const picture::SharpRows rows = scaler.scaleChanges(pixels, kept, {out.data(), to.width * 4});
      std::vector<std::uint8_t> whole(out.size());
      picture::scaleSharp32(pixels, from, to, {whole.data(), to.width * 4});
      ASSERT_EQ(out, whole);
      EXPECT_EQ(kept, pixels);
      std::size_t first = to.height, end = 0;
      for (std::size_t y = 0; y < to.height; ++y) {
        if (changed[taps[y].first] || (taps[y].weight != 0 && changed[taps[y].second])) {
          first = std::min(first, y);
          end = y + 1;
        }
      }
      if (end == 0) first = 0;
      EXPECT_EQ(rows.first, first);
      EXPECT_EQ(rows.end, end);
      for (std::size_t y = 0; y < to.height; ++y) {
        if (y >= rows.first && y < rows.end) continue;
        ASSERT_TRUE(std::equal(before.begin() + static_cast<std::ptrdiff_t>(y * to.width * 4),
                               before.begin() + static_cast<std::ptrdiff_t>((y + 1) * to.width * 4),
                               out.begin() + static_cast<std::ptrdiff_t>(y * to.width * 4)))
            << "row " << y;
      }
    }
  }
}

TEST(ScaleSharp, FillsTheTextModeIntoTheGraphicsPicture) {
  // 720 x 400 into 1280 x 960: no whole factor across, 2 down; colours stay between the
  // neighbours' and a flat picture stays flat.
  RgbImage flat{720, 400, std::vector<std::uint8_t>(720 * 400 * 3, 0)};
  for (std::size_t i = 0; i < flat.rgb.size(); i += 3) flat.rgb[i] = 170;
  const RgbImage out = picture::scaleSharp(flat, {1280, 960});
  for (std::size_t i = 0; i < out.rgb.size(); i += 3) {
    ASSERT_EQ(out.rgb[i], 170);
    ASSERT_EQ(out.rgb[i + 1], 0);
  }
}

TEST(ScaleSharp, ReusesTheOutputAndCopesWithAnEmptySource) {
  RgbImage out = picture::scaleSharp(randomImage(8, 8, 4), {64, 48});
  picture::scaleSharp(RgbImage{}, {10, 5}, out);
  EXPECT_EQ(out.width, 10U);
  EXPECT_EQ(out.height, 5U);
  EXPECT_EQ(out.rgb, std::vector<std::uint8_t>(150, 0));
}

TEST(ScaleNearest, PicksTheSourcePixelUnderEachOutputPixelsCentre) {
  std::vector<std::uint8_t> source(320 * 200);
  for (std::size_t i = 0; i < source.size(); ++i)
    source[i] = static_cast<std::uint8_t>(i * 7 + i / 320);
  for (const ImageSize size : {ImageSize{320, 200}, ImageSize{1280, 960}, ImageSize{320, 240},
                               ImageSize{640, 400}, ImageSize{100, 50}}) {
    std::vector<std::uint8_t> out;
    picture::scaleNearest(source, {320, 200}, size, out);
    ASSERT_EQ(out.size(), size.width * size.height);
    for (std::size_t y = 0; y < size.height; ++y) {
      for (std::size_t x = 0; x < size.width; ++x) {
        const std::size_t sx = (2 * x + 1) * 320 / (2 * size.width);
        const std::size_t sy = (2 * y + 1) * 200 / (2 * size.height);
        ASSERT_EQ(out[y * size.width + x], source[sy * 320 + sx])
            << size.width << " " << x << "," << y;
      }
    }
  }
}

TEST(Letterbox, FillsTheLargestCentred4By3AreaAndUpscalesByWholeFactors) {
  using picture::Letterbox;
  struct Case {
    picture::Size output;
    picture::Size source;
    Letterbox expected;
  };
  constexpr picture::Size limit{16384, 16384};
  const std::vector<Case> cases = {
      // 4:3 windows fill exactly; 320 x 200 needs 4 x 4.8 there: 4 x 5 is the nearest above.
      {{1280, 960}, {320, 200}, {{0, 0, 1280, 960}, {1280, 1000}}},
      {{640, 480}, {320, 200}, {{0, 0, 640, 480}, {640, 600}}},
      {{1280, 960}, {720, 400}, {{0, 0, 1280, 960}, {1440, 1200}}},
      // Wider than 4:3: black bars left and right.
      {{1920, 1080}, {320, 200}, {{240, 0, 1440, 1080}, {1600, 1200}}},
      {{1500, 960}, {320, 200}, {{110, 0, 1280, 960}, {1280, 1000}}},
      // Taller: bars above and below; an odd leftover leaves the extra pixel below.
      {{800, 801}, {320, 200}, {{0, 100, 800, 600}, {960, 600}}},
      // Smaller than the source: no upscale, the stretch shrinks it.
      {{200, 150}, {320, 200}, {{0, 0, 200, 150}, {320, 200}}},
      // Minimised: nothing to draw.
      {{0, 0}, {320, 200}, {{0, 0, 0, 0}, {320, 200}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(picture::letterbox(c.output, c.source, limit), c.expected)
        << c.output.width << " x " << c.output.height << " showing " << c.source.width << " x "
        << c.source.height;
  }
  EXPECT_EQ(picture::letterbox({3840, 2880}, {720, 400}, {2048, 2048}).upscaled,
            (picture::Size{1440, 2000}))
      << "the upscale stays within the renderer's texture size";
}

TEST(Letterbox, DefaultWindowIs1280By960OrWhatFitsTheDesktop) {
  EXPECT_EQ(picture::defaultWindowSize({1920, 1080}), (picture::Size{1280, 960}));
  EXPECT_EQ(picture::defaultWindowSize({1280, 960}), (picture::Size{1280, 960}));
  EXPECT_EQ(picture::defaultWindowSize({1366, 740}), (picture::Size{986, 740}));
  EXPECT_EQ(picture::defaultWindowSize({1024, 1280}), (picture::Size{1024, 768}));
}

using std::chrono::microseconds;
using std::chrono::milliseconds;
TEST(Letterbox, ThePageShowsTheWidest4By3PictureWhoseColumnsAreEquallyWide) {
  struct Case {
    picture::Size room;
    picture::Size expected;
  };
  const std::vector<Case> cases = {
      {{1248, 1068}, {960, 720}},   // the width decides
      {{1888, 1048}, {1280, 960}},  // the height decides
      {{1600, 1200}, {1600, 1200}},
      {{200, 100}, {320, 240}},  // never smaller than the picture itself
  };
  for (const Case& c : cases) {
    EXPECT_EQ(picture::sharpFourByThree(c.room, 320), c.expected)
        << c.room.width << " x " << c.room.height;
  }
}

}  // namespace

namespace {

// The frames the video encoder gets: BT.709 in the studio range, each chroma sample the mean of
// its 2 x 2 pixels.
TEST(VideoFrame, IsBt709StudioRangeWithChromaOfEachTwoByTwoBlock) {
  struct Case {
    std::array<std::uint8_t, 3> rgb;
    std::array<int, 3> yCbCr;
  };
  const std::vector<Case> cases = {
      {{0, 0, 0}, {16, 128, 128}},   {{255, 255, 255}, {235, 128, 128}},
      {{255, 0, 0}, {63, 102, 240}}, {{0, 255, 0}, {173, 42, 26}},
      {{0, 0, 255}, {32, 240, 118}}, {{128, 128, 128}, {126, 128, 128}},
  };
  for (const Case& c : cases) {
    RgbImage image{2, 2, {}};
    for (int i = 0; i < 4; ++i) image.rgb.insert(image.rgb.end(), c.rgb.begin(), c.rgb.end());
    std::vector<std::uint8_t> frame;
    picture::toVideoFrame(image, frame);
    ASSERT_EQ(frame.size(), 6U);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(frame[i], c.yCbCr[0], 1) << int{c.rgb[0]};
    EXPECT_NEAR(frame[4], c.yCbCr[1], 1) << int{c.rgb[0]} << "," << int{c.rgb[1]};
    EXPECT_NEAR(frame[5], c.yCbCr[2], 1) << int{c.rgb[0]} << "," << int{c.rgb[1]};
  }
  // Half black, half white: two lumas, grey chroma; the planes follow one another.
  RgbImage mixed{4, 2, std::vector<std::uint8_t>(4 * 2 * 3, 0)};
  for (std::size_t x : {1U, 3U}) {
    for (std::size_t y : {0U, 1U}) std::fill_n(mixed.rgb.begin() + (y * 4 + x) * 3, 3, 255);
  }
  std::vector<std::uint8_t> frame;
  picture::toVideoFrame(mixed, frame);
  EXPECT_EQ(frame,
            (std::vector<std::uint8_t>{16, 235, 16, 235, 16, 235, 16, 235, 128, 128, 128, 128}));
}

// The conversion as written down: BT.709 weights in 1/65,536, each pixel and each 2 x 2 block
// on its own.
std::vector<std::uint8_t> plainVideoFrame(const RgbImage& image) {
  auto fixed = [](double v) { return static_cast<std::int32_t>(v * 65536 + (v < 0 ? -0.5 : 0.5)); };
  const double kr = 0.2126;
  const double kb = 0.0722;
  const double kg = 1 - kr - kb;
  const std::int32_t y[3] = {fixed(219.0 / 255 * kr), fixed(219.0 / 255 * kg),
                             fixed(219.0 / 255 * kb)};
  const std::int32_t u[3] = {fixed(-224.0 / 255 * kr / (2 * (1 - kb))),
                             fixed(-224.0 / 255 * kg / (2 * (1 - kb))), fixed(224.0 / 255 / 2)};
  const std::int32_t v[3] = {fixed(224.0 / 255 / 2), fixed(-224.0 / 255 * kg / (2 * (1 - kr))),
                             fixed(-224.0 / 255 * kb / (2 * (1 - kr)))};
  const std::size_t w = image.width;
  const std::size_t h = image.height;
  std::vector<std::uint8_t> frame;
  for (std::size_t i = 0; i < w * h; ++i) {
    const std::uint8_t* p = image.rgb.data() + i * 3;
    frame.push_back(
        static_cast<std::uint8_t>(16 + ((y[0] * p[0] + y[1] * p[1] + y[2] * p[2] + 32768) >> 16)));
  }
  std::vector<std::uint8_t> cr;
  for (std::size_t row = 0; row + 1 < h; row += 2) {
    for (std::size_t x = 0; x + 1 < w; x += 2) {
      std::int32_t sum[3] = {};
      for (std::size_t c = 0; c < 3; ++c) {
        for (std::size_t k :
             {row * w + x, row * w + x + 1, (row + 1) * w + x, (row + 1) * w + x + 1})
          sum[c] += image.rgb[k * 3 + c];
      }
      frame.push_back(static_cast<std::uint8_t>(
          128 + ((u[0] * sum[0] + u[1] * sum[1] + u[2] * sum[2] + (1 << 17)) >> 18)));
      cr.push_back(static_cast<std::uint8_t>(
          128 + ((v[0] * sum[0] + v[1] * sum[1] + v[2] * sum[2] + (1 << 17)) >> 18)));
    }
  }
  frame.insert(frame.end(), cr.begin(), cr.end());
  return frame;
}

// Several pixels at a time in planes, at widths that are and are not whole numbers of vectors.
TEST(VideoFrame, MatchesItsPlainDefinitionAtEverySize) {
  const std::vector<ImageSize> sizes = {{1280, 960}, {720, 540}, {2, 2}, {3, 3},
                                        {10, 6},     {18, 7},    {1, 1}, {0, 0}};
  for (const ImageSize size : sizes) {
    const RgbImage image = randomImage(size.width, size.height, 13);
    std::vector<std::uint8_t> frame;
    picture::toVideoFrame(image, frame);
    ASSERT_EQ(frame, plainVideoFrame(image)) << size.width << " x " << size.height;
  }
}

// The video's frames are made without the grown picture where they can be; they must be the
// grown picture's frames, byte for byte, at the sizes the outputs use and at awkward ones.
TEST(VideoFrame, OfTheSharpStretchIsTheFrameOfTheGrownPicture) {
  const std::vector<std::pair<ImageSize, ImageSize>> cases = {
      {{320, 200}, {1280, 960}},  {{720, 400}, {1280, 960}},  {{320, 200}, {320, 240}},
      {{320, 200}, {960, 720}},   {{320, 200}, {1600, 1200}}, {{320, 200}, {640, 400}},
      {{720, 400}, {2880, 2160}}, {{320, 200}, {3840, 2880}}, {{7, 5}, {21, 17}},
      {{7, 5}, {22, 16}},         {{3, 3}, {4, 4}},           {{1, 1}, {5, 7}},
      {{5, 2}, {15, 2}},          {{4, 3}, {4, 3}},           {{2, 2}, {1, 1}},
  };
  for (const auto& [from, to] : cases) {
    const RgbImage source = randomImage(from.width, from.height, 11);
    std::vector<std::uint8_t> expected;
    picture::toVideoFrame(picture::scaleSharp(source, to), expected);
    std::vector<std::uint8_t> frame(3, 0xAB);  // storage of another size is reused
    picture::sharpVideoFrame(source, to, frame);
    ASSERT_EQ(frame, expected) << from.width << "x" << from.height << " to " << to.width << "x"
                               << to.height;
  }
}

}  // namespace
