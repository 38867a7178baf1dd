// Tests of the scroller subsystem: depth wave, scaled glyph blitter, scroller frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fixture_font.hpp"
#include "intro_run.hpp"
#include "platform/platform.hpp"
#include "resources/data/scroll_text.hpp"
#include "resources/font.hpp"
#include "scroller/depth_wave.hpp"
#include "scroller/glyph_blitter.hpp"
#include "scroller/scroller_frame.hpp"

namespace {

using scroller::BlitMode;
using scroller::DepthWave;
using scroller::drawGlyphScaled;
using scroller::Scroller;
using scroller::VirtualScreen;

constexpr std::size_t Width = 15;
constexpr std::size_t Height = 19;
constexpr std::size_t Row = platform::ScreenWidth;

// Glyphs of the fixture font. The rest are solid in their own index, so a pixel tells which
// character drew it.
constexpr std::uint8_t ColumnGlyph = 1;    // pixel = source column + 1
constexpr std::uint8_t RowGlyph = 2;       // pixel = source row + 1
constexpr std::uint8_t CheckerGlyph = 3;   // 3 where row + column is odd, else transparent
constexpr std::uint8_t OrnamentGlyph = 4;  // solid 150
constexpr std::uint8_t BrightGlyph = 58;   // "Z": solid 127, so "z" draws 255

// A 15 x 19 font of 66 glyphs laid out like the built-in one.
struct FixtureFont : testing_support::FixtureFont {
  FixtureFont() {
    for (std::uint8_t g = 1; g < 66; ++g) {
      fill(g, [g](std::size_t r, std::size_t c) {
        if (g == ColumnGlyph) return static_cast<std::uint8_t>(c + 1);
        if (g == RowGlyph) return static_cast<std::uint8_t>(r + 1);
        if (g == CheckerGlyph) return static_cast<std::uint8_t>((r + c) % 2 == 1 ? 3 : 0);
        if (g == OrnamentGlyph) return std::uint8_t{150};
        if (g == BrightGlyph) return std::uint8_t{127};
        return g;
      });
    }
  }
};

std::vector<std::uint8_t> terminatedText(std::string_view text) {
  std::vector<std::uint8_t> bytes(text.begin(), text.end());
  bytes.push_back(0);
  return bytes;
}

// Everything a scroller needs, with a fixture font and a text of the test's choice.
struct Rig {
  explicit Rig(std::string_view text) : text(terminatedText(text)) { wave.buildDepthRing(); }
  explicit Rig(std::span<const std::uint8_t> builtin) : text(builtin.begin(), builtin.end()) {
    wave.buildDepthRing();
  }

  FixtureFont fixture;
  DepthWave wave;
  VirtualScreen screen{};
  platform::VideoMemory video{};
  std::vector<std::uint8_t> text;
  Scroller scroller{fixture.font(), wave, screen, video, text};

  void setDepths(const std::vector<std::uint16_t>& depths) {
    for (std::size_t k = 0; k < depths.size(); ++k) {
      wave.DepthRing[static_cast<std::uint8_t>(wave.DepthHead + 1 + k)] = depths[k];
    }
  }
  std::uint8_t at(std::size_t row, std::size_t column) const { return screen[row * Row + column]; }
};

struct Box {
  int left = 1000, top = 1000, right = -1, bottom = -1;
  bool empty() const { return right < 0; }
};

Box boundingBox(const VirtualScreen& screen) {
  Box box;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      if (screen[static_cast<std::size_t>(y) * Row + static_cast<std::size_t>(x)] == 0) continue;
      box.left = std::min(box.left, x);
      box.right = std::max(box.right, x);
      box.top = std::min(box.top, y);
      box.bottom = std::max(box.bottom, y);
    }
  }
  return box;
}

// ---- Depth wave ----

constexpr std::array<std::uint16_t, 36> WavePeriod = {
    291, 299, 306, 312, 317, 321, 324, 326, 327, 327, 326, 324, 321, 317, 312, 306, 299, 291,
    282, 274, 267, 261, 256, 252, 249, 247, 246, 246, 247, 249, 252, 256, 261, 267, 274, 282};

TEST(DepthWave, BuildFillsTheRingWithStepsTwoTo257AndLeavesTheOscillatorRunning) {
  DepthWave wave;
  wave.buildDepthRing();
  EXPECT_EQ(wave.DepthHead, 255);
  EXPECT_EQ(wave.DepthRing[0], 299);
  EXPECT_EQ(wave.DepthRing[1], 306);
  EXPECT_EQ(wave.DepthRing[254], 312);
  EXPECT_EQ(wave.DepthRing[255], 317);
  EXPECT_EQ(wave.oscillator.position, 317);
  EXPECT_EQ(wave.oscillator.velocity, 4);
  // Entry i holds the position of step i + 2; the wave repeats every 36 steps.
  for (std::size_t i = 0; i < 256; ++i) {
    EXPECT_EQ(wave.DepthRing[i], WavePeriod[(i + 1) % 36]) << "entry " << i;
  }
}

TEST(DepthWave, EachStepWritesTheNewestEntryAfterTheHead) {
  DepthWave wave;
  wave.buildDepthRing();
  wave.stepDepthOscillator();
  EXPECT_EQ(wave.DepthHead, 0);
  EXPECT_EQ(wave.DepthRing[0], 321);
  EXPECT_EQ(wave.oscillator.velocity, 3);
  // Over a full lap the head wraps and the ring keeps the last 256 positions in order.
  for (int i = 0; i < 300; ++i) wave.stepDepthOscillator();
  for (std::size_t j = 1; j <= 256; ++j) {
    const std::size_t step = 257 + 301 - (256 - j);  // steps counted from load
    EXPECT_EQ(wave.DepthRing[static_cast<std::uint8_t>(wave.DepthHead + j)],
              WavePeriod[(step - 1) % 36]);
  }
}

struct StepCase {
  const char* name;
  std::uint16_t position;
  std::int16_t velocity;
  std::uint16_t positionAfter;
  std::int16_t velocityAfter;
};

void PrintTo(const StepCase& c, std::ostream* os) {
  *os << c.name;
}

class OscillatorStep : public ::testing::TestWithParam<StepCase> {};

TEST_P(OscillatorStep, MovesFirstThenTestsTheNewPositionUnsigned) {
  const StepCase& c = GetParam();
  DepthWave wave;
  wave.oscillator.position = c.position;
  wave.oscillator.velocity = static_cast<std::uint16_t>(c.velocity);
  wave.stepDepthOscillator();
  EXPECT_EQ(wave.oscillator.position, c.positionAfter);
  EXPECT_EQ(static_cast<std::int16_t>(wave.oscillator.velocity), c.velocityAfter);
  EXPECT_EQ(wave.DepthRing[wave.DepthHead], c.positionAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OscillatorStep,
    ::testing::Values(StepCase{"LandingOnTheCentreIsNotAbove", 291, -9, 282, -8},
                      StepCase{"FirstTopIsStillAbove", 326, 1, 327, 0},
                      StepCase{"SecondTopTurnsBack", 327, 0, 327, -1},
                      StepCase{"FirstBottom", 247, -1, 246, 0},
                      StepCase{"SecondBottomTurnsUp", 246, 0, 246, 1},
                      // Unsigned compare: a position wrapped below 0 counts as far above.
                      StepCase{"WrappedBelowZeroIsAbove", 5, -9, 65532, -10}),
    [](const ::testing::TestParamInfo<StepCase>& info) { return info.param.name; });

// ---- Scaled glyph blitter ----

std::vector<int> sequence(std::initializer_list<int> values) {
  return values;
}

struct ScaleCase {
  std::uint16_t depth;
  std::vector<int> columns;  // source column of each destination pixel of a row
  std::vector<int> rows;     // source row of each destination row
};

void PrintTo(const ScaleCase& c, std::ostream* os) {
  *os << "depth " << c.depth;
}

class BlitterScale : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(BlitterScale, StepsColumnsAndRowsByTheDepthWithTheVerticalFractionAhead) {
  const ScaleCase& c = GetParam();
  FixtureFont fixture;
  const std::size_t top = 10;
  const std::size_t left = 100;
  const auto destination = static_cast<std::uint16_t>(top * Row + left);

  auto screen = std::make_unique<VirtualScreen>();
  drawGlyphScaled(fixture.font(), *screen, ColumnGlyph, destination, c.depth, BlitMode::Overwrite);
  std::vector<int> columns;
  for (std::size_t x = left; (*screen)[top * Row + x] != 0; ++x) {
    columns.push_back((*screen)[top * Row + x] - 1);
  }
  EXPECT_EQ(columns, c.columns);
  EXPECT_EQ((*screen)[top * Row + left - 1], 0);

  screen = std::make_unique<VirtualScreen>();
  drawGlyphScaled(fixture.font(), *screen, RowGlyph, destination, c.depth, BlitMode::Overwrite);
  std::vector<int> rows;
  for (std::size_t y = top; (*screen)[y * Row + left] != 0; ++y) {
    rows.push_back((*screen)[y * Row + left] - 1);
  }
  EXPECT_EQ(rows, c.rows);
  EXPECT_EQ(scroller::scaledRows(c.depth, Height), c.rows.size());
  const Box box = boundingBox(*screen);
  EXPECT_EQ(box.right - box.left + 1, static_cast<int>(c.columns.size()));
  EXPECT_EQ(box.bottom - box.top + 1, static_cast<int>(c.rows.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Depths, BlitterScale,
    ::testing::Values(
        ScaleCase{256, sequence({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}),
                  sequence({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18})},
        ScaleCase{246, sequence({0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}),
                  sequence({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18})},
        ScaleCase{327, sequence({0, 1, 2, 3, 5, 6, 7, 8, 10, 11, 12, 14}),
                  sequence({0, 1, 3, 4, 5, 6, 8, 9, 10, 12, 13, 14, 15, 17, 18})}),
    [](const ::testing::TestParamInfo<ScaleCase>& info) {
      return "Depth" + std::to_string(info.param.depth);
    });

struct BottomCase {
  const char* name;
  std::size_t top, left;
  int lastRow;
};

void PrintTo(const BottomCase& c, std::ostream* os) {
  *os << c.name;
}

class BlitterBottom : public ::testing::TestWithParam<BottomCase> {};

TEST_P(BlitterBottom, StopsOnceTheNextRowWouldStartBeyondRow68Column0) {
  const BottomCase& c = GetParam();
  FixtureFont fixture;
  auto screen = std::make_unique<VirtualScreen>();
  drawGlyphScaled(fixture.font(), *screen, RowGlyph,
                  static_cast<std::uint16_t>(c.top * Row + c.left), 256, BlitMode::Overwrite);
  const Box box = boundingBox(*screen);
  EXPECT_EQ(box.top, static_cast<int>(c.top));
  EXPECT_EQ(box.bottom, c.lastRow);
  EXPECT_EQ(box.left, static_cast<int>(c.left));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BlitterBottom,
    ::testing::Values(BottomCase{"Row50Column100LosesItsLastRow", 50, 100, 67},
                      BottomCase{"Row50Column0KeepsAll19Rows", 50, 0, 68},
                      BottomCase{"FirstRowOn68DrawsOnlyThatRow", 68, 1, 68},
                      BottomCase{"FirstRowBelow68DrawsOnlyThatRow", 120, 40, 120}),
    [](const ::testing::TestParamInfo<BottomCase>& info) { return info.param.name; });

TEST(Blitter, FillEmptyNeverChangesANonZeroPixelAndTransparentPixelsNeverWrite) {
  FixtureFont fixture;
  const auto destination = static_cast<std::uint16_t>(10 * Row + 100);
  // Stripes of 0 and 200 under the glyph.
  VirtualScreen before{};
  for (std::size_t y = 0; y < 40; ++y) {
    for (std::size_t x = 90; x < 130; ++x) before[y * Row + x] = (x % 3 == 0) ? 200 : 0;
  }
  for (const BlitMode mode : {BlitMode::FillEmpty, BlitMode::Overwrite}) {
    auto screen = std::make_unique<VirtualScreen>(before);
    drawGlyphScaled(fixture.font(), *screen, CheckerGlyph, destination, 256, mode);
    int written = 0;
    for (std::size_t y = 0; y < 40; ++y) {
      for (std::size_t x = 90; x < 130; ++x) {
        const std::uint8_t was = before[y * Row + x];
        const std::uint8_t now = (*screen)[y * Row + x];
        const bool inGlyph = y >= 10 && y < 29 && x >= 100 && x < 115;
        const bool opaque = inGlyph && (y - 10 + x - 100) % 2 == 1;
        const bool mayWrite = opaque && (mode == BlitMode::Overwrite || was == 0);
        EXPECT_EQ(now, mayWrite ? 3 : was) << "x " << x << " y " << y;
        written += mayWrite ? 1 : 0;
      }
    }
    EXPECT_GT(written, 0);
  }
}

TEST(Blitter, ColourOffsetIsAddedModulo256ToNonZeroPixels) {
  FixtureFont fixture;
  fixture.font().ColourOffset = 128;
  auto screen = std::make_unique<VirtualScreen>();
  drawGlyphScaled(fixture.font(), *screen, CheckerGlyph, 10 * Row + 100, 256, BlitMode::Overwrite);
  drawGlyphScaled(fixture.font(), *screen, OrnamentGlyph, 10 * Row + 200, 256, BlitMode::Overwrite);
  EXPECT_EQ((*screen)[10 * Row + 101], 131);
  EXPECT_EQ((*screen)[10 * Row + 100], 0);
  EXPECT_EQ((*screen)[10 * Row + 200], 22);
}

TEST(Blitter, TheSpaceGlyphDrawsNothingWhateverTheOffset) {
  FixtureFont fixture;
  fixture.font().ColourOffset = 77;
  auto screen = std::make_unique<VirtualScreen>();
  drawGlyphScaled(fixture.font(), *screen, 0, 10 * Row + 100, 246, BlitMode::Overwrite);
  EXPECT_TRUE(boundingBox(*screen).empty());
}

// The blitter's steps taken one pixel at a time, as they read, on a buffer with room past the
// screen's end, so that it shows where a call would write outside VirtualScreen.
void stepByStep(std::vector<std::uint8_t>& buffer, const resources::Font& font, std::uint8_t glyph,
                std::uint16_t destination, std::uint16_t depth, BlitMode mode) {
  const resources::GlyphMetrics& m = font.metrics();
  const std::uint8_t* sourceRow = font.glyph(glyph);
  std::uint16_t destinationRow = destination;
  std::uint8_t rowsConsumed = 0;
  auto verticalFraction = static_cast<std::uint8_t>(2 * depth);
  for (;;) {
    std::size_t to = destinationRow;
    std::uint8_t columnsConsumed = 0;
    std::uint8_t horizontalFraction = 0;
    for (;;) {
      const std::uint8_t pixel = sourceRow[columnsConsumed];
      if (pixel != 0 && (mode == BlitMode::Overwrite || buffer.at(to) == 0)) {
        buffer.at(to) = static_cast<std::uint8_t>(pixel + font.ColourOffset);
      }
      ++to;
      const unsigned sum = horizontalFraction + unsigned{depth};
      horizontalFraction = static_cast<std::uint8_t>(sum);
      if (sum >> 8 == 0) continue;
      columnsConsumed = static_cast<std::uint8_t>(columnsConsumed + (sum >> 8));
      if (columnsConsumed >= m.width) break;
    }
    destinationRow = static_cast<std::uint16_t>(destinationRow + Row);
    if (destinationRow > 21760) return;
    const unsigned sum = verticalFraction + unsigned{depth};
    verticalFraction = static_cast<std::uint8_t>(sum);
    const auto rowsMoved = static_cast<std::uint8_t>(sum >> 8);
    rowsConsumed = static_cast<std::uint8_t>(rowsConsumed + rowsMoved);
    if (rowsConsumed >= m.height) return;
    sourceRow += std::size_t{m.width} * rowsMoved;
  }
}

// The blitter draws rows as whole vectors where it can and steps pixel by pixel elsewhere,
// and skips the rows that a glyph has no pixel in when told which they are; whichever way it
// takes, the pixels must be those of the steps. Depths in and far around the wave's range,
// places where rows run past the right edge, start on the base line or end at the buffer's
// last byte, glyphs with empty rows and none at all, glyphs at the ends of a font block, both
// modes and a wrapping colour offset, over a background with holes.
TEST(Blitter, DrawsThePixelsOfItsStepsAtEveryDepthAndPlace) {
  FixtureFont fixture;
  // Empty rows at the top, in the middle and at the bottom.
  constexpr std::uint8_t GappedGlyph = 5;
  for (std::size_t r : {0, 1, 2, 9, 16, 17, 18}) {
    for (std::size_t c = 0; c < Width; ++c) fixture.set(GappedGlyph, r, c, 0);
  }
  resources::Font builtin;
  builtin.readFontHeader();
  struct Glyph {
    resources::Font* font;
    std::uint8_t index;
  };
  const std::vector<Glyph> glyphs = {{&fixture.font(), ColumnGlyph},
                                     {&fixture.font(), RowGlyph},
                                     {&fixture.font(), GappedGlyph},
                                     {&fixture.font(), 65},
                                     {&builtin, 0},
                                     {&builtin, 33},
                                     {&builtin, 65}};
  std::vector<std::uint16_t> depths = {1, 7, 30, 100, 2303, 2304, 2560, 3840, 3841, 65535};
  for (std::uint16_t depth = 200; depth <= 400; ++depth) depths.push_back(depth);
  for (std::uint16_t depth = 401; depth <= 2400; depth += 23) depths.push_back(depth);
  const std::vector<std::uint16_t> destinations = {
      49 * Row + 150, 61 * Row + 0, 55 * Row + 310, 68 * Row + 5, 199 * Row + 304, 199 * Row + 308};

  constexpr std::size_t ScreenBytes = scroller::VirtualScreenBytes;
  std::vector<std::uint8_t> background(ScreenBytes + 4 * 3840, 0);
  for (std::size_t i = 0; i < background.size(); ++i) {
    if (i % 7 < 2) background[i] = static_cast<std::uint8_t>(90 + i % 5);
  }
  std::vector<std::uint8_t> expected = background;
  auto screen = std::make_unique<VirtualScreen>();
  std::copy_n(background.begin(), ScreenBytes, screen->begin());
  // A glyph's rows lie between its first one and the row after the base line, and are at
  // most 3,840 pixels long: what a call can change ends before this.
  const auto restoreEnd = [](std::size_t destination) {
    return std::max<std::size_t>(destination, 69 * Row) + 2 * 3840;
  };
  int compared = 0;
  for (const Glyph& g : glyphs) {
    for (const std::uint16_t depth : depths) {
      for (const std::uint16_t destination : destinations) {
        for (const BlitMode mode : {BlitMode::Overwrite, BlitMode::FillEmpty}) {
          g.font->ColourOffset = mode == BlitMode::Overwrite ? 200 : 0;
          stepByStep(expected, *g.font, g.index, destination, depth, mode);
          // Writing past the screen is the caller's fault; those places are not compared.
          const bool inside = std::equal(expected.begin() + ScreenBytes, expected.end(),
                                         background.begin() + ScreenBytes);
          for (const bool toldInkedRows : {false, true}) {
            if (!inside) break;
            const scroller::InkedRows inked =
                toldInkedRows ? scroller::findInkedRows(*g.font, g.index) : scroller::InkedRows{};
            drawGlyphScaled(*g.font, *screen, g.index, destination, depth, mode, inked);
            ASSERT_TRUE(std::equal(screen->begin(), screen->end(), expected.begin()))
                << "glyph " << int{g.index} << ", depth " << depth << ", destination "
                << destination << (mode == BlitMode::Overwrite ? ", Overwrite" : ", FillEmpty")
                << (toldInkedRows ? ", told its inked rows" : "");
            std::copy(background.begin() + destination,
                      background.begin() + std::min(restoreEnd(destination), ScreenBytes),
                      screen->begin() + destination);
            ++compared;
          }
          std::copy(background.begin() + destination,
                    background.begin() + std::min(restoreEnd(destination), background.size()),
                    expected.begin() + destination);
        }
      }
    }
  }
  EXPECT_GT(compared, 4000);
}

// ---- Scroller frame: placement ----

struct PlacementCase {
  std::uint16_t depth;
  Box box;
};

void PrintTo(const PlacementCase& c, std::ostream* os) {
  *os << "depth " << c.depth;
}

class Placement : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(Placement, LinePosition0IsCentredAboveTheMiddleAndCutAtTheBaseLine) {
  const PlacementCase& c = GetParam();
  Rig rig("A                        ");
  rig.scroller.scrollState.originX = -15;  // character 1 at line position 0
  rig.setDepths({c.depth});
  rig.scroller.scrollerFrame(3);
  const Box box = boundingBox(rig.screen);
  EXPECT_EQ(box.left, c.box.left);
  EXPECT_EQ(box.right, c.box.right);
  EXPECT_EQ(box.top, c.box.top);
  EXPECT_EQ(box.bottom, c.box.bottom);
  // The rows the study panel's depth view is given for the glyph, before the base line cuts it.
  const std::int32_t top = scroller::glyphTop(c.depth, Height);
  EXPECT_EQ(top, c.box.top);
  EXPECT_GE(top + static_cast<std::int32_t>(scroller::scaledRows(c.depth, Height)) - 1,
            c.box.bottom);
}

INSTANTIATE_TEST_SUITE_P(Depths, Placement,
                         ::testing::Values(PlacementCase{256, {153, 50, 167, 67}},
                                           PlacementCase{246, {153, 49, 168, 67}},
                                           PlacementCase{327, {155, 61, 166, 67}}),
                         [](const ::testing::TestParamInfo<PlacementCase>& info) {
                           return "Depth" + std::to_string(info.param.depth);
                         });

// The first frame after start-up, one character at a time: where each one lands.
TEST(FirstFrame, PlacesCharacters1To20AndSkips21To24) {
  constexpr std::array<int, 24> Columns = {43,  58,  72,  86,  100, 112, 124, 136,
                                           148, 158, 170, 182, 194, 207, 220, 235,
                                           250, 267, 283, 301, -1,  -1,  -1,  -1};
  for (std::size_t k = 1; k <= 24; ++k) {
    std::string text(24, ' ');
    text[k - 1] = 'H';
    Rig rig(text);
    rig.scroller.scrollerFrame(3);
    const Box box = boundingBox(rig.screen);
    if (Columns[k - 1] < 0) {
      EXPECT_TRUE(box.empty()) << "character " << k;
      continue;
    }
    EXPECT_EQ(box.left, Columns[k - 1]) << "character " << k;
    if (k == 1) {
      EXPECT_EQ(box.top, 57);
    }
  }
}

// A skipped character uses its depth entry: the next one takes the entry after it.
TEST(FirstFrame, ASkippedCharacterStillUsesItsDepthEntry) {
  Rig rig("HI                       ");
  rig.scroller.scrollState.originX = 140;  // "H" at line position 155, "I" at 170
  // "H" near lands at column 314 and is skipped; "I" far lands at 288. Had it taken the near
  // depth, it would land at 329 and be skipped too.
  rig.setDepths({246, 327});
  rig.scroller.scrollerFrame(3);
  const Box box = boundingBox(rig.screen);
  EXPECT_EQ(box.left, 288);
  EXPECT_EQ(box.right - box.left + 1, 12);
  EXPECT_EQ(std::count(rig.screen.begin(), rig.screen.end(), std::uint8_t{40}), 0);
}

struct OverlapCase {
  const char* name;
  std::int16_t originX;  // character 1 stands at originX + 15
  std::uint16_t depthOfFirst, depthOfSecond;
  int column;           // a column both glyphs cover on row 64
  std::uint8_t winner;  // glyph index shown there
};

void PrintTo(const OverlapCase& c, std::ostream* os) {
  *os << c.name;
}

class FrontCharacter : public ::testing::TestWithParam<OverlapCase> {};

TEST_P(FrontCharacter, NegativePositionsOverwriteTheLeftNeighbourOthersFillEmpty) {
  const OverlapCase& c = GetParam();
  Rig rig("HI                       ");
  rig.scroller.scrollState.originX = c.originX;
  rig.setDepths({c.depthOfFirst, c.depthOfSecond});
  rig.scroller.scrollerFrame(3);
  EXPECT_EQ(rig.at(64, static_cast<std::size_t>(c.column)), c.winner);
}

// "H" is glyph 40, "I" glyph 41.
INSTANTIATE_TEST_SUITE_P(
    Cases, FrontCharacter,
    ::testing::Values(OverlapCase{"SecondAtMinus15Overwrites", -45, 327, 246, 140, 41},
                      OverlapCase{"SecondAtMinus1Overwrites", -31, 327, 246, 153, 41},
                      OverlapCase{"SecondAt0FillsEmptyOnly", -30, 327, 246, 154, 40},
                      OverlapCase{"SecondAt15FillsEmptyOnly", -15, 246, 327, 167, 40}),
    [](const ::testing::TestParamInfo<OverlapCase>& info) { return info.param.name; });

TEST(Frame, SmallLettersUseTheCapitalsGlyphWithOffset128) {
  Rig rig("Hh                       ");
  rig.scroller.scrollState.originX = -30;  // characters at -15 and 0
  rig.setDepths({256, 256});
  rig.scroller.scrollerFrame(3);
  EXPECT_EQ(rig.at(60, 140), 40);
  EXPECT_EQ(rig.at(60, 160), 40 + 128);
  // The offset is set again for every character: a capital after a small letter is plain.
  Rig again("hH                       ");
  again.scroller.scrollState.originX = -30;
  again.setDepths({256, 256});
  again.scroller.scrollerFrame(3);
  EXPECT_EQ(again.at(60, 140), 40 + 128);
  EXPECT_EQ(again.at(60, 160), 40);
}

// The line runs on from the end of the text into its beginning within one frame.
TEST(Frame, TheLineWrapsFromTheEndOfTheTextToItsBeginning) {
  Rig wrapped("HIJKL");
  wrapped.scroller.scrollState.startIndex = 3;
  wrapped.scroller.scrollerFrame(3);
  Rig straight("KLHIJKLHIJKLHIJKLHIJKLHIJKL");
  straight.scroller.scrollerFrame(3);
  EXPECT_EQ(wrapped.screen, straight.screen);
  EXPECT_FALSE(boundingBox(straight.screen).empty());
}

TEST(Frame, StartIndex721OfTheBuiltInTextContinuesWithItsFirstCharacter) {
  const auto& text = resources::ScrollText;
  ASSERT_EQ(text.size(), 723U);
  Rig rig{std::span<const std::uint8_t>(text)};
  rig.scroller.scrollState.startIndex = 721;
  std::string line(1, static_cast<char>(text[721]));
  line.append(text.begin(), text.begin() + 30);
  Rig expected(line);
  rig.scroller.scrollerFrame(3);
  expected.scroller.scrollerFrame(3);
  EXPECT_EQ(rig.screen, expected.screen);
  EXPECT_FALSE(boundingBox(rig.screen).empty());
  // Four frames at speed 4 from load reach the character step.
  for (int i = 0; i < 3; ++i) rig.scroller.scrollerFrame(3);
  EXPECT_EQ(rig.scroller.scrollState.startIndex, 0);
}

// ---- Scroller frame: motion ----

struct MotionCase {
  std::uint8_t speed;
  std::vector<int> originX;  // at the end of frames 1, 2, ...
  std::vector<int> startIndex;
};

void PrintTo(const MotionCase& c, std::ostream* os) {
  *os << "speed " << int{c.speed};
}

class Motion : public ::testing::TestWithParam<MotionCase> {};

TEST_P(Motion, MovesBySpeedAndStepsOneCharacterDroppingTheExcess) {
  const MotionCase& c = GetParam();
  Rig rig("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  rig.scroller.scrollState.speed = c.speed;
  for (std::size_t f = 0; f < c.originX.size(); ++f) {
    rig.scroller.scrollerFrame(3);
    const scroller::ScrollState& s = rig.scroller.scrollState;
    EXPECT_EQ(s.originX, c.originX[f]) << "frame " << f + 1;
    EXPECT_EQ(s.startIndex, c.startIndex[f]) << "frame " << f + 1;
    if (s.startIndex > 0) {
      EXPECT_EQ(s.originX, -185 - s.phase);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Speeds, Motion,
    ::testing::Values(
        // Load values: originX -145, phase 1, so the first step comes after 4 frames.
        MotionCase{4, sequence({-149, -153, -157, -185, -189, -193, -197, -185, -189}),
                   sequence({0, 0, 0, 1, 1, 1, 1, 2, 2})},
        MotionCase{14, sequence({-185, -199, -185, -199, -185}), sequence({1, 1, 2, 2, 3})},
        MotionCase{0, sequence({-145, -145, -145, -145}), sequence({0, 0, 0, 0})}),
    [](const ::testing::TestParamInfo<MotionCase>& info) {
      return "Speed" + std::to_string(info.param.speed);
    });

TEST(Motion, AdvanceStartIndexWrapsAtTheTerminator) {
  Rig rig("ABC");
  rig.scroller.scrollState.speed = 0;
  rig.scroller.advanceStartIndex();
  rig.scroller.advanceStartIndex();
  EXPECT_EQ(rig.scroller.scrollState.startIndex, 2);
  rig.scroller.advanceStartIndex();
  EXPECT_EQ(rig.scroller.scrollState.startIndex, 0);
}

// The wave runs along the line one slot per frame, whatever the speed.
TEST(Motion, EachFrameStepsTheWaveOnce) {
  Rig rig("ABC");
  rig.scroller.scrollState.speed = 0;
  rig.scroller.scrollerFrame(3);
  EXPECT_EQ(rig.wave.DepthHead, 0);
  EXPECT_EQ(rig.wave.DepthRing[0], 321);
}

// ---- Scroller frame: output ----

class Output : public ::testing::TestWithParam<std::uint8_t> {};

TEST_P(Output, CopiesTheBandSeparatorsAndTheReflectionOfTheLevel) {
  const std::uint8_t level = GetParam();
  // Near characters at the left, and a "z" (255 with its offset) to wrap the tint.
  Rig rig("ABCDEFGzzzKLMNOPQRSTUVWXYZ");
  std::fill(rig.video.begin(), rig.video.end(), std::uint8_t{0xEE});
  for (int f = 0; f < 20; ++f) {
    rig.scroller.scrollerFrame(level);
    const auto& v = rig.video;
    for (std::size_t y = 165; y < 203; ++y) {
      for (std::size_t x : {0u, 19u, 300u, 319u}) ASSERT_EQ(v[y * Row + x], 0xEE);
    }
    for (std::size_t i = 0; i < 21; ++i) {
      ASSERT_TRUE(std::equal(v.begin() + static_cast<long>((165 + i) * Row + 20),
                             v.begin() + static_cast<long>((165 + i) * Row + 300),
                             rig.screen.begin() + static_cast<long>((47 + i) * Row + 20)));
    }
    for (std::size_t x = 20; x < 300; ++x) {
      ASSERT_EQ(v[186 * Row + x], 3);
      ASSERT_EQ(v[187 * Row + x], 5);
    }
    for (std::size_t i = 0; i < 15; ++i) {
      for (std::size_t x = 20; x < 300; ++x) {
        const std::uint8_t band = rig.screen[(68 - 2 * i) * Row + x];
        std::uint8_t expected = band;
        if (level == 0) expected = 0xEE;
        if (level == 3 && band != 0) expected = static_cast<std::uint8_t>(band + 1);
        ASSERT_EQ(v[(188 + i) * Row + x], expected) << "row " << 188 + i << " x " << x;
      }
    }
    if (level > 0) {
      for (std::size_t x = 20; x < 300; ++x) ASSERT_EQ(v[188 * Row + x], 0);
    }
  }
  // The "z" pixels were there to wrap.
  EXPECT_GT(std::count(rig.screen.begin(), rig.screen.end(), std::uint8_t{255}), 0);
}

INSTANTIATE_TEST_SUITE_P(Levels, Output, ::testing::Values(0, 1, 2, 3),
                         [](const ::testing::TestParamInfo<std::uint8_t>& info) {
                           return "Level" + std::to_string(info.param);
                         });

// ---- Wired into the intro ----

TEST(Intro, RunsTheScrollerInEveryFadeInAndMainLoopFrame) {
  std::vector<std::uint16_t> startIndices;
  bool separators = true;
  const testing_support::IntroRun run = testing_support::runIntro(
      {}, 140, [&](const frame::IntroState& s, display::HeadlessDisplay& display) {
        startIndices.push_back(s.scroller.scrollState.startIndex);
        const auto& v = display.videoMemory();
        separators = separators && v[186 * Row + 20] == 3 && v[187 * Row + 299] == 5;
      });
  ASSERT_GE(startIndices.size(), 8U);
  // 64 fade-in frames and the first main-loop frame: a character step every 4 frames.
  EXPECT_EQ(startIndices[0], 16);
  EXPECT_EQ(startIndices[3], 17);
  EXPECT_EQ(startIndices[7], 18);
  EXPECT_TRUE(separators);
}

}  // namespace
