// The crt look on small synthetic refreshes: what a monitor's beam and mask do to a line, a
// flat field and black, at sizes where they can and cannot be shown.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "picture/crt_look.hpp"
#include "picture/png_picture.hpp"
#include "picture/thread_pool.hpp"
#include "vga/text_screen.hpp"

namespace {

using picture::CrtLook;
using picture::CrtParameters;
using picture::ImageSize;
using picture::RgbImage;

double toLinear(std::uint8_t byte) {
  const double v = byte / 255.0;
  return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

// A 256-colour refresh of one colour, entry 1, with `rows` drawn in entry 2.
struct Screen {
  explicit Screen(std::array<std::uint8_t, 3> colour,
                  std::array<std::uint8_t, 3> lineColour = {0, 0, 0})
      : pixels(platform::ScreenBytes, 1) {
    for (std::size_t c = 0; c < 3; ++c) {
      palette[3 + c] = colour[c];
      palette[6 + c] = lineColour[c];
    }
  }
  void drawRow(std::size_t row) {
    std::fill_n(pixels.begin() + static_cast<std::ptrdiff_t>(row * platform::ScreenWidth),
                platform::ScreenWidth, std::uint8_t{2});
  }
  platform::Refresh refresh() const { return {1, platform::GraphicsMode, pixels, palette}; }
  std::vector<std::uint8_t> pixels;
  platform::Palette palette{};
};

RgbImage render(const platform::Refresh& refresh, ImageSize size, CrtParameters parameters = {},
                unsigned threads = 1) {
  CrtLook look(size, parameters, threads);
  RgbImage out;
  look.render(refresh, out);
  return out;
}

// Mean linear light of one channel over the picture, away from its edges.
double meanLight(const RgbImage& image, std::size_t channel) {
  double sum = 0;
  std::size_t count = 0;
  for (std::size_t y = image.height / 8; y < image.height * 7 / 8; ++y) {
    for (std::size_t x = image.width / 8; x < image.width * 7 / 8; ++x) {
      sum += toLinear(image.rgb[(y * image.width + x) * 3 + channel]);
      ++count;
    }
  }
  return sum / static_cast<double>(count);
}

// Brightness of output row y in the middle column, one channel.
int at(const RgbImage& image, std::size_t x, std::size_t y, std::size_t channel = 0) {
  return image.rgb[(y * image.width + x) * 3 + channel];
}

TEST(CrtLook, OneWhiteRowBecomesTwoScanlinesWithADarkerGapBetween) {
  // 4 output rows a source row: 2 a scanline, so each scanline and each gap has a row.
  Screen screen({0, 0, 0}, {63, 63, 63});
  screen.drawRow(100);
  const RgbImage image = render(screen.refresh(), {1066, 800}, {.bloom = 0});
  const std::size_t x = 533;
  const int first = at(image, x, 400);
  const int gap = at(image, x, 401);
  const int second = at(image, x, 402);
  SCOPED_TRACE("rows 399 to 404: " + std::to_string(at(image, x, 399)) + " " +
               std::to_string(first) + " " + std::to_string(gap) + " " + std::to_string(second) +
               " " + std::to_string(at(image, x, 403)) + " " + std::to_string(at(image, x, 404)));
  EXPECT_EQ(first, second);
  EXPECT_GT(first, 200);
  EXPECT_LT(gap, first - 4) << "the gap between the two scanlines shows";
  EXPECT_GT(gap, 200) << "a bright line nearly fills its gap";
  // Rows beyond the line fall off to black within a scanline.
  EXPECT_LT(at(image, x, 403), gap);
  EXPECT_LT(at(image, x, 405), 30);
  EXPECT_LT(at(image, x, 397), 30);
}

TEST(CrtLook, DarkLinesShowMoreOfTheirGapThanBrightOnes) {
  auto gapShare = [](std::uint8_t level) {
    Screen screen({level, level, level});
    const RgbImage image = render(screen.refresh(), {1066, 800}, {.bloom = 0});
    return toLinear(static_cast<std::uint8_t>(at(image, 533, 401))) /
           toLinear(static_cast<std::uint8_t>(at(image, 533, 400)));
  };
  EXPECT_LT(gapShare(16), gapShare(63) - 0.1);
}

// The beam's energy is held while its spot changes width, and the grille only moves light
// between its stripes: a flat field is as bright on average as the sharp picture. Only the
// brightest colours lose a little, where the spot's centre is brighter than a pixel can be.
TEST(CrtLook, AFlatFieldIsAsBrightOnAverageAsTheSharpLook) {
  const std::vector<std::array<std::uint8_t, 3>> colours = {
      {63, 63, 63}, {32, 32, 32}, {8, 8, 8}, {63, 30, 0}, {0, 10, 50}, {20, 63, 20}};
  const std::vector<ImageSize> sizes = {{640, 480}, {1024, 768}, {1280, 960}, {1920, 1440}};
  for (const ImageSize size : sizes) {
    for (const auto& colour : colours) {
      const RgbImage image = render(Screen(colour).refresh(), size);
      for (std::size_t c = 0; c < 3; ++c) {
        const double sharp = toLinear(picture::dacToByte(colour[c]));
        EXPECT_NEAR(meanLight(image, c), sharp, 0.04 * sharp + 0.0005)
            << size.width << " x " << size.height << ", colour " << int{colour[0]} << ","
            << int{colour[1]} << "," << int{colour[2]} << ", channel " << c;
      }
    }
  }
}

TEST(CrtLook, ABlackRefreshStaysBlackInBothModes) {
  const std::vector<std::uint8_t> pixels(platform::ScreenBytes, 0);
  const platform::Palette palette{};
  const vga::TextScreen text;
  for (const platform::Refresh& refresh :
       {platform::Refresh{1, platform::GraphicsMode, pixels, palette},
        platform::Refresh{1, platform::TextMode, text.cells(), palette}}) {
    const RgbImage image = render(refresh, {1600, 1200});
    EXPECT_EQ(std::count(image.rgb.begin(), image.rgb.end(), 0),
              static_cast<std::ptrdiff_t>(image.rgb.size()));
  }
}

TEST(CrtLook, IsTheSameBytesEveryTimeAndForAnyNumberOfThreads) {
  std::mt19937 random(3);
  Screen screen({0, 0, 0});
  for (auto& pixel : screen.pixels) pixel = static_cast<std::uint8_t>(random());
  for (auto& component : screen.palette) component = static_cast<std::uint8_t>(random() % 64);
  CrtLook look({1280, 960});
  RgbImage first;
  RgbImage again;
  look.render(screen.refresh(), first);
  look.render(screen.refresh(), again);
  EXPECT_EQ(first.rgb, again.rgb);
  EXPECT_EQ(render(screen.refresh(), {1280, 960}, {}, 5).rgb, first.rgb);
}

// Where the 400 scanlines would have under two rows each, the mode's 200 rows are drawn as the
// lines instead, so that a gap still shows between every two: the look is lines at any size.
TEST(CrtLook, DrawsLinesWithGapsAtEverySizeFrom400RowsUp) {
  struct Case {
    ImageSize size;
    std::size_t lines;
  };
  const std::vector<Case> cases = {{{533, 400}, 200},  {{640, 480}, 200},  {{760, 570}, 200},
                                   {{1065, 799}, 200}, {{1066, 800}, 400}, {{1280, 960}, 400},
                                   {{1920, 1440}, 400}};
  for (const bool text : {false, true}) {
    // A flat field: in the text mode every cell a space on grey.
    const Screen screen({40, 40, 40});
    std::vector<std::uint8_t> cells(vga::TextCellBytes);
    for (std::size_t i = 0; i < cells.size(); i += 2) {
      cells[i] = ' ';
      cells[i + 1] = 0x70;
    }
    const platform::Palette palette = vga::standardTextPalette();
    const platform::Refresh refresh =
        text ? platform::Refresh{1, platform::TextMode, cells, palette} : screen.refresh();
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(text ? "text " : "graphics ") + std::to_string(c.size.width) +
                   " x " + std::to_string(c.size.height));
      CrtLook look(c.size);
      EXPECT_EQ(look.scanlines(), c.lines);
      RgbImage image;
      look.render(refresh, image);
      // Down the middle column, away from the glow's edges: one peak for every line, each with
      // a darker row beside it.
      const std::size_t x = c.size.width / 2;
      std::size_t peaks = 0;
      int deepest = 255;
      for (std::size_t y = 1; y + 1 < c.size.height; ++y) {
        const int v = at(image, x, y, 1);
        if (v > at(image, x, y - 1, 1) && v >= at(image, x, y + 1, 1)) {
          ++peaks;
          deepest = std::min(deepest, v - std::min(at(image, x, y - 1, 1), at(image, x, y + 1, 1)));
        }
      }
      EXPECT_NEAR(static_cast<double>(peaks), static_cast<double>(c.lines), 2);
      EXPECT_GE(deepest, 4) << "every line's gap is darker by a few steps at least";
    }
  }
}

// The grille is drawn in the output's own columns. Where a scanline has only one or two rows
// it would beat against them, so there it is not drawn at all.
TEST(CrtLook, ShowsTheMaskOnlyWhereAScanlineHasRowsEnough) {
  struct Case {
    ImageSize size;
    bool mask;
  };
  const std::vector<Case> cases = {{{533, 400}, false}, {{1066, 800}, false}, {{1600, 1200}, true}};
  const Screen screen({40, 40, 40});
  for (const Case& c : cases) {
    const RgbImage image = render(screen.refresh(), c.size);
    bool striped = false;
    for (std::size_t y = 0; y < image.height && !striped; ++y) {
      for (std::size_t x = image.width / 4; x < image.width * 3 / 4; ++x) {
        const std::uint8_t* p = image.rgb.data() + (y * image.width + x) * 3;
        const std::uint8_t* next = p + 3;
        if (p[0] != p[1] || p[1] != p[2] || p[0] != next[0]) striped = true;
      }
    }
    EXPECT_EQ(striped, c.mask) << c.size.width << " x " << c.size.height;
  }
}

TEST(CrtLook, FillsEveryRequestedSizeAndTheTextMode) {
  vga::TextScreen text;
  text.write("A");
  const platform::Palette palette = vga::standardTextPalette();
  for (const ImageSize size : {ImageSize{320, 240}, ImageSize{721, 401}, ImageSize{2880, 2160}}) {
    const RgbImage image = render({1, platform::TextMode, text.cells(), palette}, size);
    ASSERT_EQ(image.width, size.width);
    ASSERT_EQ(image.height, size.height);
    ASSERT_EQ(image.rgb.size(), size.width * size.height * 3);
    // The letter at the top left lights something there, and only there.
    std::size_t lit = 0;
    for (std::size_t y = 0; y < size.height; ++y) {
      for (std::size_t x = 0; x < size.width; ++x) {
        if (image.rgb[(y * size.width + x) * 3] > 40) {
          ++lit;
          EXPECT_LT(x, size.width * 3 / 80 + 2);
          EXPECT_LT(y, size.height * 2 / 25 + 2);
        }
      }
    }
    EXPECT_GT(lit, 0U) << size.width << " x " << size.height;
  }
}

}  // namespace

namespace {

// FNV-1a over the picture's bytes.
std::uint64_t digest(const std::vector<std::uint8_t>& bytes) {
  std::uint64_t d = 0xcbf29ce484222325ULL;
  for (const std::uint8_t byte : bytes) d = (d ^ byte) * 0x100000001b3ULL;
  return d;
}

// Busy synthetic refreshes of both modes, so that every step of the look shows in the bytes.
struct Busy {
  Busy() {
    std::mt19937 random(7);
    for (auto& pixel : pixels) pixel = static_cast<std::uint8_t>(random());
    for (auto& component : palette) component = static_cast<std::uint8_t>(random() % 64);
    // Flat areas and edges too, where the beam's profile and the glow show most.
    for (std::size_t y = 40; y < 90; ++y) {
      std::fill_n(pixels.begin() + static_cast<std::ptrdiff_t>(y * platform::ScreenWidth + 60), 100,
                  std::uint8_t{255});
    }
    palette[255 * 3] = palette[255 * 3 + 1] = palette[255 * 3 + 2] = 63;
    for (std::size_t i = 0; i < cells.size(); i += 2) {
      cells[i] = static_cast<std::uint8_t>(32 + random() % 95);
      cells[i + 1] = static_cast<std::uint8_t>(random());
    }
  }
  std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(platform::ScreenBytes);
  std::vector<std::uint8_t> cells = std::vector<std::uint8_t>(vga::TextCellBytes);
  platform::Palette palette{};
};

// The look's exact bytes, pinned: a faster way to draw it must draw the same picture, in every
// form a display takes, with any number of threads, its own or a shared pool's, after the look
// has been moved, and from tables that other looks share.
TEST(CrtLook, DrawsThePinnedBytesOfBusyRefreshes) {
  struct Case {
    std::uint8_t mode;
    ImageSize size;
    std::uint64_t rgb;   // RGB24
    std::uint64_t argb;  // 32-bit ARGB, as the window takes it
    std::uint64_t rgba;  // ... and RGBA, as the page does
  };
  const std::vector<Case> cases = {
      {platform::GraphicsMode,
       {640, 480},
       0x43a7a37f6aa37bdeULL,
       0x237805b7e1e8478cULL,
       0x1b3bed4d397370a0ULL},
      {platform::TextMode,
       {760, 570},
       0xde5d945639f8d9c0ULL,
       0xb312ac9695351160ULL,
       0x1796592d75ddb7c4ULL},
      {platform::GraphicsMode,
       {1280, 960},
       0xc8e078b0bd3f5832ULL,
       0x21e03e2de3f25c88ULL,
       0x48e6cca597e5f988ULL},
      {platform::GraphicsMode,
       {1366, 1025},
       0x038f8573924e27edULL,
       0x83950a5ebcd623c1ULL,
       0xcf74b4cc012f8af5ULL},
      {platform::TextMode,
       {1280, 960},
       0x4d9c2a57a739ee20ULL,
       0x477babe5b6b87914ULL,
       0x56f0525f08980740ULL},
      {platform::TextMode,
       {1600, 1200},
       0x12667ac4b151accfULL,
       0x7babd25977ecb5bbULL,
       0xbceb34b585079123ULL},
  };
  const Busy busy;
  picture::ThreadPool pool(2);
  for (const Case& c : cases) {
    const platform::Refresh refresh{
        1, c.mode, c.mode == platform::GraphicsMode ? busy.pixels : busy.cells, busy.palette};
    for (const unsigned threads : {1U, 3U}) {
      SCOPED_TRACE(std::string(c.mode == platform::GraphicsMode ? "graphics " : "text ") +
                   std::to_string(c.size.width) + " x " + std::to_string(c.size.height) + ", " +
                   std::to_string(threads) + " threads");
      CrtLook look(c.size, {}, threads);
      RgbImage rgb;
      look.render(refresh, rgb);
      std::vector<std::uint8_t> argb(c.size.width * c.size.height * 4);
      std::vector<std::uint8_t> rgba(argb.size());
      look.render(refresh, {argb.data(), c.size.width * 4, false, picture::PixelFormat::Argb});
      // A look moved elsewhere (as an owner's optional is reassigned) draws with its threads.
      CrtLook moved = std::move(look);
      moved.render(refresh, {rgba.data(), c.size.width * 4, false, picture::PixelFormat::Rgba});
      EXPECT_EQ(digest(rgb.rgb), c.rgb);
      EXPECT_EQ(digest(argb), c.argb);
      EXPECT_EQ(digest(rgba), c.rgba);
      // Looks that share one set of tables, each drawing after the other has.
      const std::shared_ptr<const CrtLook::Tables> tables = CrtLook::makeTables(c.size);
      for (int look = 0; look < 2; ++look) {
        CrtLook sharing(tables, threads);
        RgbImage shared;
        sharing.render(refresh, shared);
        EXPECT_EQ(digest(shared.rgb), c.rgb) << "look " << look << " of shared tables";
      }
    }
    // On a pool that other work shares, from one of the pool's own jobs, as an output's job
    // would draw it: the members are whichever threads are free.
    SCOPED_TRACE("on a shared pool");
    const std::uint64_t shared = pool.submit([&] {
                                       CrtLook look(c.size, {}, pool, 3);
                                       RgbImage rgb;
                                       look.render(refresh, rgb);
                                       return digest(rgb.rgb);
                                     })
                                     .get();
    EXPECT_EQ(shared, c.rgb);
  }
}

// A shared look (here a PNG encoder's) keeps its looks from one picture to the next and lends
// them to the threads that draw at once: every picture is still the one a look made for it
// alone draws.
TEST(SharedCrtLook, DrawsEachPictureAsAFreshLookDoesOnAnyThread) {
  const Busy busy;
  std::vector<platform::Refresh> refreshes;
  std::vector<platform::Palette> palettes(6, busy.palette);
  for (std::size_t i = 0; i < palettes.size(); ++i) {
    // Each its own colours; the last ones in the text mode, after the 256-colour mode.
    for (std::size_t k = 0; k < i * 40; ++k)
      palettes[i][k] = static_cast<std::uint8_t>(63 - k % 64);
    const bool text = i >= 4;
    refreshes.push_back({i + 1, text ? platform::TextMode : platform::GraphicsMode,
                         text ? busy.cells : busy.pixels, palettes[i]});
  }
  const picture::PngLook look{true, 2, picture::Aspect::FourThree, picture::Look::Crt};
  std::vector<std::vector<std::uint8_t>> fresh;
  for (const platform::Refresh& refresh : refreshes) {
    fresh.push_back(picture::encodeRefreshPng(refresh, look));
  }
  picture::RefreshPngEncoder encoder(look);
  picture::ThreadPool pool(3);
  for (int round = 0; round < 2; ++round) {
    std::vector<std::future<std::vector<std::uint8_t>>> pngs;
    for (const platform::Refresh& refresh : refreshes) {
      pngs.push_back(pool.submit([&encoder, &refresh] { return encoder.encode(refresh); }));
    }
    for (std::size_t i = 0; i < pngs.size(); ++i) {
      EXPECT_EQ(pngs[i].get(), fresh[i]) << "refresh " << i + 1 << ", round " << round;
    }
  }
}

// A look that draws only what changed since its last picture draws, after each of a run of
// refreshes that change a little, a lot or nothing, the picture a whole look draws: at sizes
// of 200 and of 400 lines, with the mask and without, in each form of output.
TEST(CrtLook, DrawingOnlyTheChangesLeavesThePictureAWholeOneDraws) {
  const Busy busy;
  // What a step changes: the mode, the 256-colour mode's pixels, the text cells, the palette.
  struct Screen {
    std::uint8_t mode = platform::GraphicsMode;
    std::vector<std::uint8_t> pixels;
    std::vector<std::uint8_t> cells;
    platform::Palette palette{};
  };
  struct Step {
    const char* what;
    std::function<void(Screen&)> change;
    bool writes;  // whether any row is written
  };
  const auto pixel = [](std::size_t x, std::size_t y) { return y * platform::ScreenWidth + x; };
  const std::vector<Step> steps = {
      {"the first picture", [](Screen&) {}, true},
      {"the same refresh again", [](Screen&) {}, false},
      {"the top left pixel", [&](Screen& s) { s.pixels[pixel(0, 0)] ^= 0x55; }, true},
      {"the bottom right pixel", [&](Screen& s) { s.pixels[pixel(319, 199)] ^= 0x55; }, true},
      {"a band scrolled",
       [&](Screen& s) {
         for (std::size_t y = 170; y < 198; ++y) {
           std::rotate(s.pixels.begin() + static_cast<std::ptrdiff_t>(pixel(0, y)),
                       s.pixels.begin() + static_cast<std::ptrdiff_t>(pixel(3, y)),
                       s.pixels.begin() + static_cast<std::ptrdiff_t>(pixel(0, y + 1)));
         }
       },
       true},
      {"the flat block's colour", [](Screen& s) { s.palette[255 * 3] = 20; }, true},
      {"a pixel drawn in another entry of the same colour",
       [&](Screen& s) {
         std::copy_n(s.palette.begin() + 255 * 3, 3, s.palette.begin() + 254 * 3);
         for (std::uint8_t& p : s.pixels) {
           if (p == 254) p = 253;
         }
         s.pixels[pixel(100, 60)] = 254;
       },
       true},
      {"the same, now only its entry", [&](Screen& s) { s.pixels[pixel(100, 60)] = 255; }, false},
      {"bits a DAC does not take", [](Screen& s) { s.palette[255 * 3] |= 0x40; }, false},
      {"the text mode", [](Screen& s) { s.mode = platform::TextMode; }, true},
      {"a cell", [](Screen& s) { s.cells[0] ^= 1; }, true},
      {"back to the 256-colour mode", [](Screen& s) { s.mode = platform::GraphicsMode; }, true},
  };
  for (const ImageSize size : {ImageSize{640, 480}, ImageSize{1066, 800}, ImageSize{1600, 1200}}) {
    for (const bool rgb24 : {false, true}) {
      SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height) +
                   (rgb24 ? ", RGB" : ", RGBA"));
      const std::size_t pitch = size.width * (rgb24 ? 3 : 4);
      CrtLook look(size);
      CrtLook whole(look.tables());
      std::vector<std::uint8_t> drawn(pitch * size.height, 0xAB);
      std::vector<std::uint8_t> expected(drawn.size());
      const picture::CrtTarget target{drawn.data(), pitch, rgb24, picture::PixelFormat::Rgba};
      Screen screen{platform::GraphicsMode, busy.pixels, busy.cells, busy.palette};
      platform::Refresh refresh{1, screen.mode, screen.pixels, screen.palette};
      for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change(screen);
        refresh.mode = screen.mode;
        refresh.pixels = screen.mode == platform::GraphicsMode
                             ? std::span<const std::uint8_t>(screen.pixels)
                             : std::span<const std::uint8_t>(screen.cells);
        const std::vector<std::uint8_t> before = drawn;
        const CrtLook::RowRange rows = look.renderChanges(refresh, target);
        whole.render(refresh, {expected.data(), pitch, rgb24, picture::PixelFormat::Rgba});
        ASSERT_EQ(drawn, expected);
        EXPECT_EQ(rows.first < rows.end, step.writes);
        // Rows outside the range are as they were.
        for (std::size_t y = 0; y < size.height; ++y) {
          if (y >= rows.first && y < rows.end) continue;
          ASSERT_TRUE(std::equal(before.begin() + static_cast<std::ptrdiff_t>(y * pitch),
                                 before.begin() + static_cast<std::ptrdiff_t>((y + 1) * pitch),
                                 drawn.begin() + static_cast<std::ptrdiff_t>(y * pitch)))
              << "row " << y;
        }
      }
      // A target that no longer holds the last picture is drawn whole once it is forgotten.
      std::fill(drawn.begin(), drawn.end(), std::uint8_t{0});
      look.forgetChanges();
      const CrtLook::RowRange rows = look.renderChanges(refresh, target);
      EXPECT_EQ(rows.first, 0U);
      EXPECT_EQ(rows.end, size.height);
      whole.render(refresh, {expected.data(), pitch, rgb24, picture::PixelFormat::Rgba});
      EXPECT_EQ(drawn, expected);
    }
  }
}

}  // namespace
