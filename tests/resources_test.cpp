// Tests of the resources subsystem: the block layout, the font reader, the logo decoder and the
// packer's run-length encoder (the packer's checks of the art sources are in packer_test).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "intro_run.hpp"
#include "packer.hpp"
#include "resources/font.hpp"
#include "resources/picture.hpp"
#include "resources/resource_block.hpp"
#include "resources/screen_layout.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t Row = platform::ScreenWidth;
using resources::LogoHeight;
using resources::LogoWidth;

// Takes coordinates inside the logo and adds its top row and left column, so (0, 0) is screen row
// 40, column 35. A column of LogoWidth names the first pixel right of the logo, which tests use to
// look just outside it.
std::size_t screenOffset(std::size_t logoRow, std::size_t logoColumn) {
  return resources::screenOffset(resources::LogoTop + logoRow, resources::LogoLeft + logoColumn);
}

// Copies the block, so that a test can change, shorten or extend it without touching the built-in
// data.
Bytes builtinBlock() {
  const auto block = resources::builtinResourceBlock();
  return {block.begin(), block.end()};
}

// A block whose picture pixel data is `data`; font and palette are left zero.
Bytes blockWithPixelData(const Bytes& data) {
  // The zeros take the place of all that precedes the pixel data, the picture header included. The
  // decoder can work on such a block because it does not read that header.
  Bytes block(resources::PicturePixelDataOffset, 0);
  block.insert(block.end(), data.begin(), data.end());
  return block;
}

Bytes literals(std::size_t n, std::uint8_t value) {
  return Bytes(n, value);
}

// A run is three bytes and draws one pixel more than its count: run(7, 3) is four pixels of 7.
Bytes run(std::uint8_t value, std::uint8_t count) {
  return {0xFE, value, count};
}

// Takes the left side by value, so the appended result is a new vector and neither operand
// changes.
Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct Decoded {
  platform::VideoMemory screen{};
  resources::PanelBuffer panelBackground{};
};

// A fill other than 0 shows which pixels the decoder left alone, as 0 is also a value it draws.
Decoded decode(const Bytes& block, std::uint8_t screenFill = 0) {
  Decoded d;
  d.screen.fill(screenFill);
  resources::drawLogo(block, d.screen, d.panelBackground);
  return d;
}

// Cuts the logo's rectangle out of the screen row by row, without the margins, which gives the
// flat pixel sequence that the encoder takes.
Bytes logoPixels(const platform::VideoMemory& screen) {
  Bytes pixels;
  for (std::size_t y = 0; y < LogoHeight; ++y) {
    const auto from = screen.begin() + static_cast<std::ptrdiff_t>(screenOffset(y, 0));
    pixels.insert(pixels.end(), from, from + LogoWidth);
  }
  return pixels;
}

// Runs to the end of the block, so it holds the pixel data alone only as long as nothing is packed
// behind it.
std::span<const std::uint8_t> builtinPixelData() {
  return resources::builtinResourceBlock().subspan(resources::PicturePixelDataOffset);
}

// --- Font and block layout ---

TEST(FontHeader, BuiltinMetrics) {
  resources::Font font;
  font.readFontHeader();
  EXPECT_EQ(font.metrics().width, 15);
  EXPECT_EQ(font.metrics().height, 19);
  EXPECT_EQ(font.metrics().count, 66);
  EXPECT_EQ(font.metrics().size, 285);
}

TEST(FontHeader, LastGlyphEndsWhereThePictureBegins) {
  resources::Font font;
  font.readFontHeader();
  const std::uint8_t* base = font.block().data();
  // Nine header bytes, six of signature and three of metrics, precede the glyphs: 9 + 65 * 285 =
  // 18534. The last byte of that glyph is 284 further on, directly before the picture.
  EXPECT_EQ(font.glyph(65) - base, 18534);
  EXPECT_EQ(font.glyph(65) + font.metrics().size - 1 - base, 18818);
  EXPECT_EQ(resources::PictureOffset, 18819U);
  const auto block = resources::builtinResourceBlock();
  EXPECT_EQ(std::string(block.begin() + 18819, block.begin() + 18822), "KOB");
}

TEST(FontHeader, SignatureIsNotCompared) {
  Bytes block = builtinBlock();
  std::copy_n("XXXXXX", 6, block.begin());
  block[6] = 8;
  block[7] = 200;
  block[8] = 3;
  resources::Font font(block);
  font.readFontHeader();
  EXPECT_EQ(font.metrics().width, 8);
  EXPECT_EQ(font.metrics().height, 200);
  EXPECT_EQ(font.metrics().count, 3);
  // 8 * 200 = 1600 does not fit in 8 bits, where it would wrap to 64.
  EXPECT_EQ(font.metrics().size, 1600);  // an 8 by 8 bit product kept in 16 bits
}

TEST(Palette, LoadedFromTheBlockAsPacked) {
  platform::Palette palette{};
  resources::loadPicturePalette(resources::builtinResourceBlock(), palette);
  const packer::Palette expected = packer::builtinPalette();
  EXPECT_TRUE(std::equal(palette.begin(), palette.end(), expected.begin()));
  EXPECT_NO_THROW(packer::checkPalette(expected));
  const auto block = resources::builtinResourceBlock();
  // The palette follows the eight bytes of the picture header: 18819 + 8 = 18827.
  EXPECT_TRUE(std::equal(palette.begin(), palette.end(), block.begin() + 18827));
}

// --- Decoder fixtures ---

TEST(DrawLogo, RunReachingTheRowEndGoesOnAtColumn35OfTheNextRow) {
  // The literals fill logo columns 0 to 247. Of the run's four pixels two end row 0 and two begin
  // row 1, so the decoder has to carry the rest of a run across the row end.
  const Decoded d = decode(blockWithPixelData(literals(248, 1) + run(7, 3)));
  EXPECT_EQ(d.screen[screenOffset(0, 248)], 7);
  EXPECT_EQ(d.screen[screenOffset(0, 249)], 7);
  EXPECT_EQ(d.screen[screenOffset(0, LogoWidth)], 0);  // column 285 is not written
  EXPECT_EQ(d.screen[screenOffset(1, 0)], 7);
  EXPECT_EQ(d.screen[screenOffset(1, 1)], 7);
  EXPECT_EQ(d.screen[screenOffset(1, 2)], 0);
  EXPECT_EQ(d.screen[screenOffset(1, 0) - 1], 0);  // column 34 is not written
}

TEST(DrawLogo, ItemAfterARunEndingOnTheLastPixelStartsTheNextRow) {
  // 246 literals and a run of four make exactly 250 pixels. The row change must happen once here:
  // the 9 belongs in the first column of row 1, with no pixel skipped.
  const Decoded d = decode(blockWithPixelData(literals(246, 1) + run(7, 3) + Bytes{9}));
  EXPECT_EQ(d.screen[screenOffset(0, 249)], 7);
  EXPECT_EQ(d.screen[screenOffset(1, 0)], 9);
  EXPECT_EQ(d.screen[screenOffset(1, 1)], 0);
}

TEST(DrawLogo, EscapeAsValueIsAPixelAndCountFEhGives255Pixels) {
  // Only the first byte of an item is tested for the escape. An 0xFE in the value or count
  // position is plain data, so the second run draws 254 + 1 pixels.
  const Decoded d = decode(blockWithPixelData(run(0xFE, 1) + run(5, 0xFE) + Bytes{3}));
  EXPECT_EQ(d.screen[screenOffset(0, 0)], 0xFE);
  EXPECT_EQ(d.screen[screenOffset(0, 1)], 0xFE);
  EXPECT_EQ(d.screen[screenOffset(0, 2)], 5);
  EXPECT_EQ(d.screen[screenOffset(0, 249)], 5);
  EXPECT_EQ(d.screen[screenOffset(1, 6)], 5);  // 2 + 255 = 257 pixels: row 1 up to column 6
  EXPECT_EQ(d.screen[screenOffset(1, 7)], 3);
}

TEST(DrawLogo, StopsAfterRow105EvenInsideARun) {
  Bytes data;
  // Makes 105 runs of 256 pixels, 26880 in all, where the picture takes 26250. Its end falls
  // inside the 103rd run, since 102 * 256 = 26112, so the decoder must stop in the middle of an
  // item.
  for (std::size_t i = 0; i < LogoWidth * (LogoHeight + 2) / 256 + 1; ++i)
    data = data + run(9, 255);
  const Decoded d = decode(blockWithPixelData(data));
  EXPECT_EQ(d.screen[screenOffset(LogoHeight - 1, LogoWidth - 1)], 9);
  // Row 145 is the first below the logo, which covers rows 40 to 144.
  for (std::size_t i = 145 * Row; i < d.screen.size(); ++i) {
    ASSERT_EQ(d.screen[i], 0) << "offset " << i;
  }
}

TEST(DrawLogo, StopsAtTheEndOfShortPixelData) {
  // The last item is a cut-off run: its escape and value are there, the count is not.
  for (const Bytes& data : {Bytes{}, Bytes{1, 2}, Bytes{1, 2, 0xFE}, Bytes{1, 2, 0xFE, 4}}) {
    const Decoded d = decode(blockWithPixelData(data));
    // Only the two leading literals can be drawn; a run without its count draws nothing. Both
    // literals differ from 0, so counting the zeros afterwards also finds a stray pixel elsewhere
    // on the screen.
    const std::size_t written = std::min<std::size_t>(data.size(), 2);
    for (std::size_t i = 0; i < written; ++i) EXPECT_EQ(d.screen[screenOffset(0, i)], data[i]);
    EXPECT_EQ(std::count(d.screen.begin(), d.screen.end(), 0),
              static_cast<std::ptrdiff_t>(d.screen.size() - written));
  }
}

// --- The built-in picture ---

TEST(BuiltinLogo, FillsOnlyItsRectangleWithBackgroundAndRamp) {
  const Decoded d = decode(builtinBlock(), 0xAA);
  std::size_t drawn = 0;
  for (std::size_t y = 0; y < 200; ++y) {
    for (std::size_t x = 0; x < Row; ++x) {
      const std::uint8_t v = d.screen[y * Row + x];
      const bool inside = resources::inLogoArea(y, x);
      // Outside the logo the fill must survive, which shows that the decoder neither clears the
      // screen nor writes into the margins.
      if (!inside) {
        ASSERT_EQ(v, 0xAA) << "row " << y << ", column " << x;
        continue;
      }
      ASSERT_TRUE(v == 0 || (v >= 146 && v <= 205)) << "row " << y << ", column " << x;
      if (v != 0) ++drawn;
    }
  }
  EXPECT_GT(drawn, LogoWidth * LogoHeight / 3);  // the logo fills its picture
}

TEST(BuiltinLogo, PixelDataHoldsExactlyThePicture) {
  const packer::RunStats stats = packer::countRuns(builtinPixelData(), LogoWidth);
  EXPECT_EQ(stats.pixels, LogoWidth * LogoHeight);
  // Without its last byte the picture loses its last pixel; bytes behind it change nothing.
  Bytes shorter = builtinBlock();
  // The last byte completes the last item, so without it that item is not drawn and the bottom
  // right pixel keeps the fill.
  shorter.pop_back();
  Bytes longer = builtinBlock() + Bytes{1, 2, 3};
  const Decoded full = decode(builtinBlock(), 0xAA);
  EXPECT_NE(decode(shorter, 0xAA).screen[screenOffset(104, 249)],
            full.screen[screenOffset(104, 249)]);
  // The decoder stops once the last row is full, so it does not reach the added bytes.
  EXPECT_EQ(decode(longer, 0xAA).screen, full.screen);
}

TEST(BuiltinLogo, HeaderValuesAreNotRead) {
  Bytes block = builtinBlock();
  const std::size_t header = resources::PictureOffset;
  std::copy_n("XYZ", 3, block.begin() + header);
  block[header + 3] = 0x00;  // escape
  block[header + 4] = 10;    // width
  block[header + 6] = 7;     // height
  EXPECT_EQ(decode(block).screen, decode(builtinBlock()).screen);
}

TEST(BuiltinLogo, PanelBackgroundSavesScreenRows64To101) {
  Decoded d;
  // A marker value, so that the part of the buffer behind the saved rows can be checked as
  // untouched.
  d.panelBackground.fill(0x55);
  resources::drawLogo(resources::builtinResourceBlock(), d.screen, d.panelBackground);
  for (std::size_t r = 0; r < resources::PanelSavedRows; ++r) {
    for (std::size_t x = 0; x < Row; ++x) {
      ASSERT_EQ(d.panelBackground[r * Row + x], d.screen[(resources::PanelTop + r) * Row + x])
          << "row " << r << ", column " << x;
    }
  }
  // Column 0 lies left of the logo. Reading 0 here instead of 0x55 shows that whole screen rows
  // are copied, not just the logo's columns.
  EXPECT_EQ(d.panelBackground[0], 0);  // the black margin is saved too
  EXPECT_TRUE(std::all_of(d.panelBackground.begin() + resources::PanelSavedRows * Row,
                          d.panelBackground.end(), [](std::uint8_t v) { return v == 0x55; }));
}

TEST(BuiltinLogo, ShownThroughTheFadeIn) {
  const Decoded expected = decode(builtinBlock());
  std::size_t checked = 0;
  testing_support::runIntro({}, 140, {}, [&](const platform::Refresh& refresh, auto&) {
    // Refreshes 65 to 128 are the fade-in; the scroller only writes from row 165 on.
    if (refresh.number < 65 || refresh.number > 128) return;
    // Counted because the comparisons sit in a callback: if it were not called for these
    // refreshes, the test would otherwise pass without comparing a pixel. 65 to 128 inclusive
    // makes 64.
    ++checked;
    for (std::size_t y = 40; y <= 144; ++y) {
      ASSERT_TRUE(std::equal(refresh.pixels.begin() + y * Row + 35,
                             refresh.pixels.begin() + y * Row + 285,
                             expected.screen.begin() + y * Row + 35))
          << "refresh " << refresh.number << ", row " << y;
    }
  });
  EXPECT_EQ(checked, 64U);
}

// --- Encoder ---

TEST(Encoder, StretchesBecomeRunsOrLiterals) {
  struct Case {
    std::size_t length;
    Bytes expected;
  };
  // Up to three equal pixels stay literals, since a run takes three bytes itself. From four on a
  // run is used, holding at most 256 pixels, and what remains is treated by the same rule: 259
  // leaves three literals, 260 leaves a second run of four.
  const std::vector<Case> cases = {
      {1, {7}},
      {3, {7, 7, 7}},
      {4, run(7, 3)},
      {256, run(7, 255)},
      {257, run(7, 255) + Bytes{7}},
      {259, run(7, 255) + Bytes{7, 7, 7}},
      {260, run(7, 255) + run(7, 3)},
      {512, run(7, 255) + run(7, 255)},
  };
  for (const Case& c : cases) {
    // Framed by other values so each stretch stands alone.
    const Bytes pixels = Bytes{1} + literals(c.length, 7) + Bytes{2};
    EXPECT_EQ(packer::encodePixels(pixels), Bytes{1} + c.expected + Bytes{2})
        << "length " << c.length;
  }
}

// A literal 0xFE would be read as the start of a run, so even two of them become a run. A single
// one cannot be written, as the shortest run draws two pixels. That is why 258 splits into 256 +
// 2, while 257 would leave one over and is refused.
TEST(Encoder, EscapeValueOnlyInRuns) {
  EXPECT_EQ(packer::encodePixels(Bytes{0xFE, 0xFE}), run(0xFE, 1));
  EXPECT_EQ(packer::encodePixels(literals(258, 0xFE)), run(0xFE, 255) + run(0xFE, 1));
  EXPECT_THROW(packer::encodePixels(Bytes{1, 0xFE, 2}), packer::PackError);
  EXPECT_THROW(packer::encodePixels(literals(257, 0xFE)), packer::PackError);
}

TEST(Encoder, RoundTripThroughTheDecoder) {
  // Stretches of every awkward length, crossing row ends, and a long background.
  Bytes pixels;
  const std::vector<std::size_t> lengths = {1, 2, 3, 4, 5, 249, 250, 251, 255, 256, 257, 260, 700};
  std::uint8_t value = 146;
  while (pixels.size() < LogoWidth * LogoHeight) {
    for (std::size_t n : lengths) {
      pixels.insert(pixels.end(), n, value);
      // Cycles through 146 to 205, so neighbouring stretches differ and do not merge into a longer
      // one. The groups of 0xFE put in between are three long, which the encoder can write as a
      // run.
      value = value == 205 ? 146 : static_cast<std::uint8_t>(value + 1);
      if (value % 5 == 0) pixels.insert(pixels.end(), 3, 0xFE);
    }
  }
  // The loop overshoots, because it adds the whole list of lengths at a time; the decoder gives
  // back just one picture's worth of pixels.
  pixels.resize(LogoWidth * LogoHeight);
  std::fill(pixels.end() - 4, pixels.end(), 0);  // no lone escape value left by the cut
  const Decoded d = decode(blockWithPixelData(packer::encodePixels(pixels)));
  EXPECT_EQ(logoPixels(d.screen), pixels);
}

TEST(Encoder, ReproducesTheBuiltinPixelData) {
  const Bytes pixels = logoPixels(decode(builtinBlock()).screen);
  const auto data = builtinPixelData();
  // Compares the bytes, not just the decoded picture. Other splits into runs and literals could
  // decode to the same pixels, so a change to the encoder's choices shows up here even when the
  // round trip still holds.
  EXPECT_EQ(packer::encodePixels(pixels), Bytes(data.begin(), data.end()));
}

TEST(Encoder, CountsRunsCrossingARowEnd) {
  // Row width 10: a run over pixels 8 to 11 crosses, one over 12 to 19 ends on the row end.
  const Bytes data = literals(8, 1) + run(2, 3) + run(3, 7) + run(4, 3);
  // The pixels add up to 8 + 4 + 8 + 4 = 24. The last run covers pixels 20 to 23 and starts a row,
  // which does not count as crossing either.
  const packer::RunStats stats = packer::countRuns(data, 10);
  EXPECT_EQ(stats.runs, 3U);
  EXPECT_EQ(stats.runsCrossingRowEnd, 1U);
  EXPECT_EQ(stats.pixels, 24U);
}

}  // namespace
