// Tests of the panel subsystem: the line renderer, the transition patterns, the message
// table and the panel's schedule.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fixture_font.hpp"
#include "intro_run.hpp"
#include "panel/message_line.hpp"
#include "panel/message_panel.hpp"
#include "resources/data/messages.hpp"
#include "resources/data/transition_patterns.hpp"
#include "resources/screen_layout.hpp"

namespace {

using resources::PanelBuffer;

// Bytes per row in the panel buffers as well as in video memory, so row * Row + column addresses a
// pixel in either.
constexpr std::size_t Row = platform::ScreenWidth;

using testing_support::FixtureFont;

// Takes ints so that character literals and numeric codes can be mixed in one list, including
// values above 127, and narrows them in one place.
std::vector<std::uint8_t> bytesOf(std::initializer_list<int> values) {
  std::vector<std::uint8_t> out;
  for (int v : values) out.push_back(static_cast<std::uint8_t>(v));
  return out;
}

// ---------------------------------------------------------------------------------------
// Line renderer

// One glyph cell that a line should draw: its column and the value of every pixel in it.
struct Cell {
  std::size_t column;
  std::uint8_t value;
};

// One line to draw and its full effect. `text` must end in 0, and `destination` is an offset into
// the buffer; the cases keep it in row 0, so the columns in `cells` are absolute.
struct LineCase {
  const char* name;
  std::vector<std::uint8_t> text;
  std::uint16_t destination;
  std::uint8_t offsetBefore;
  std::vector<Cell> cells;  // everything else in the buffer stays 0
  std::uint8_t offsetAfter;
};

void PrintTo(const LineCase& c, std::ostream* os) {
  *os << c.name;
}

class DrawMessageLineTest : public testing::TestWithParam<LineCase> {};

// Builds a complete expected buffer from the listed cells and compares every byte, so a stray
// pixel fails as surely as a missing one. The font's ColourOffset is checked as well, because it
// outlives the call and carries over to the next line.
TEST_P(DrawMessageLineTest, DrawsExactlyTheExpectedCells) {
  const LineCase& c = GetParam();
  // Glyph i is a solid cell of value i, so a cell tells which glyph landed there.
  FixtureFont fixture;
  // Glyph 0, the space, is left blank. The last glyph, 65, belongs to character code 97, so 98 is
  // the first code above the font.
  for (std::uint8_t i = 1; i < 66; ++i)
    fixture.fill(i, [i](std::size_t, std::size_t) { return i; });
  resources::Font& font = fixture.font();
  font.ColourOffset = c.offsetBefore;
  auto buffer = std::make_unique<PanelBuffer>();

  panel::drawMessageLine(font, c.text.data(), *buffer, c.destination);

  PanelBuffer expected{};
  for (const Cell& cell : c.cells) {
    // A glyph cell is 19 rows high and 15 columns wide, and consecutive cells touch: a cell at
    // column 100 ends at 114 and the next begins at 115.
    for (std::size_t r = 0; r < 19; ++r) {
      std::fill_n(expected.begin() + r * Row + cell.column, 15, cell.value);
    }
  }
  for (std::size_t i = 0; i < expected.size(); ++i) {
    ASSERT_EQ((*buffer)[i], expected[i]) << c.name << ": row " << i / Row << " column " << i % Row;
  }
  EXPECT_EQ(font.ColourOffset, c.offsetAfter) << c.name;
}

// The font starts at the space, code 32, so ' ' is glyph 0, '!' is glyph 1 and 'A' is glyph 33.
constexpr std::uint8_t glyphOf(char c) {
  return static_cast<std::uint8_t>(c - 32);
}
// Gives the pixel value expected for a character under a colour offset, as the fixture fills glyph
// i with the value i. 'G' is glyph 39, so in offset 40 its cell holds 79. The sum wraps at 256
// like the byte it is stored in.
constexpr std::uint8_t with(char c, int offset) {
  return static_cast<std::uint8_t>((glyphOf(c) + offset) % 256);
}

// The cases separate things that look alike. A space draws nothing but moves the pen 15 columns,
// while bytes such as 2, 31 or 98 have no glyph and leave the pen where it is, so 'B' follows 'A'
// at column 15. The byte after a code 1 is taken as the offset whatever its value, so a 0 there
// does not end the line. Glyph 33 in offset 250 wraps to 27.
INSTANTIATE_TEST_SUITE_P(
    Lines, DrawMessageLineTest,
    testing::Values(
        // Seven cells in offset 40 from column 100 (the space draws nothing), "!" at 205 in
        // offset 128; the pen ends at 220, where the next "!" lands.
        LineCase{"go away",
                 bytesOf({1, 40, 'G', 'O', ' ', 'A', 'W', 'A', 'Y', 1, 128, '!', 0}),
                 100,
                 0,
                 {{100, with('G', 40)},
                  {115, with('O', 40)},
                  {145, with('A', 40)},
                  {160, with('W', 40)},
                  {175, with('A', 40)},
                  {190, with('Y', 40)},
                  {205, with('!', 128)}},
                 128},
        LineCase{"pen after go away",
                 bytesOf({1, 40, 'G', 'O', ' ', 'A', 'W', 'A', 'Y', 1, 128, '!', '!', 0}),
                 100,
                 0,
                 {{100, with('G', 40)},
                  {115, with('O', 40)},
                  {145, with('A', 40)},
                  {160, with('W', 40)},
                  {175, with('A', 40)},
                  {190, with('Y', 40)},
                  {205, with('!', 128)},
                  {220, with('!', 128)}},
                 128},
        LineCase{"bytes without a glyph close up",
                 bytesOf({1, 8, 'A', 2, 31, 98, 200, 255, 'B', 0}),
                 0,
                 0,
                 {{0, with('A', 8)}, {15, with('B', 8)}},
                 8},
        LineCase{"a colour code of 0 does not end the line",
                 bytesOf({1, 0, 'A', 1, 0, 'B', 0}),
                 10,
                 77,
                 {{10, glyphOf('A')}, {25, glyphOf('B')}},
                 0},
        LineCase{"empty line", bytesOf({0}), 50, 77, {}, 77},
        LineCase{"no leading code keeps the offset",
                 bytesOf({'A', 'B', 0}),
                 30,
                 128,
                 {{30, with('A', 128)}, {45, with('B', 128)}},
                 128},
        LineCase{"offsets wrap modulo 256",
                 bytesOf({1, 250, 'A', 0}),
                 0,
                 0,
                 {{0, static_cast<std::uint8_t>((33 + 250) % 256)}},
                 250},
        LineCase{"the last code stays",
                 bytesOf({1, 24, 'A', 1, 136, 0}),
                 0,
                 0,
                 {{0, with('A', 24)}},
                 136}),
    [](const testing::TestParamInfo<LineCase>& info) {
      // GoogleTest accepts only letters, digits and underscores in parameter names, so the spaces
      // are replaced.
      std::string name = info.param.name;
      std::replace(name.begin(), name.end(), ' ', '_');
      return name;
    });

TEST(DrawGlyph, AddsTheOffsetModulo256AndLeavesZeroPixelsAlone) {
  FixtureFont fixture;
  // The three pixels are the cell's top left corner, its bottom right corner and one inside, so a
  // wrong row length or cell size shows up in at least one of them.
  fixture.set(62, 0, 0, 153);
  fixture.set(62, 18, 14, 7);
  fixture.set(62, 5, 3, 1);
  resources::Font& font = fixture.font();
  font.ColourOffset = 128;
  auto buffer = std::make_unique<PanelBuffer>();
  // The non-zero background lets the count below find every byte that was written, including zero
  // pixels stored by mistake.
  buffer->fill(9);

  // Offset 321 is row 1, column 1, so the checks also show that the destination is a plain byte
  // offset.
  panel::drawGlyph(font, 62, *buffer, 321);

  EXPECT_EQ((*buffer)[321], 25);  // 153 + 128 = 281
  EXPECT_EQ((*buffer)[321 + 18 * Row + 14], 135);
  EXPECT_EQ((*buffer)[321 + 5 * Row + 3], 129);
  const auto changed = std::count_if(buffer->begin(), buffer->end(), [](auto v) { return v != 9; });
  EXPECT_EQ(changed, 3);
}

// Zero pixels must be skipped before the offset is added. Otherwise a blank cell in offset 128
// would paint a block of 128s over the background of 5.
TEST(DrawGlyph, TheBlankGlyphChangesNothingWhateverTheOffset) {
  FixtureFont fixture;
  resources::Font& font = fixture.font();
  auto buffer = std::make_unique<PanelBuffer>();
  buffer->fill(5);
  for (int offset : {0, 1, 128, 255}) {
    font.ColourOffset = static_cast<std::uint8_t>(offset);
    panel::drawGlyph(font, 0, *buffer, 0);
  }
  EXPECT_TRUE(std::all_of(buffer->begin(), buffer->end(), [](auto v) { return v == 5; }));
}

// Glyph 1 has ink in even columns and glyph 2 in odd ones. Drawn on the same spot both must
// survive, which fails if zero pixels are copied.
TEST(DrawGlyph, OverlappingGlyphsDoNotEraseEachOther) {
  FixtureFont fixture;
  fixture.fill(1, [](std::size_t, std::size_t c) { return c % 2 == 0 ? 3 : 0; });
  fixture.fill(2, [](std::size_t, std::size_t c) { return c % 2 == 1 ? 4 : 0; });
  resources::Font& font = fixture.font();
  auto buffer = std::make_unique<PanelBuffer>();
  panel::drawGlyph(font, 1, *buffer, 0);
  panel::drawGlyph(font, 2, *buffer, 0);
  for (std::size_t c = 0; c < 15; ++c) EXPECT_EQ((*buffer)[5 * Row + c], c % 2 == 0 ? 3 : 4);
}

// Out-of-range data must not write past the buffer or read past the font.
TEST(DrawGlyph, ACellThatWouldLeaveTheBufferOrTheFontIsNotDrawn) {
  FixtureFont fixture(2);  // claims 2 glyphs
  fixture.fill(1, [](std::size_t, std::size_t) { return 1; });
  resources::Font& font = fixture.font();
  auto buffer = std::make_unique<PanelBuffer>();
  // The cell's last row would start 14 bytes before the end of the buffer, one short of its 15
  // pixels. The whole cell is dropped and not clipped, as the buffer must stay all zero.
  panel::drawGlyph(font, 1, *buffer, static_cast<std::uint16_t>(buffer->size() - 18 * Row - 14));
  panel::drawGlyph(font, 5, *buffer, 0);  // beyond the block
  EXPECT_TRUE(std::all_of(buffer->begin(), buffer->end(), [](auto v) { return v == 0; }));
  // The last cell that still fits is drawn.
  panel::drawGlyph(font, 1, *buffer, static_cast<std::uint16_t>(buffer->size() - 18 * Row - 15));
  EXPECT_EQ(buffer->back(), 1);
}

// ---------------------------------------------------------------------------------------
// Transition patterns

using Entries = std::array<std::uint8_t, 19>;

// Copies row `row` of a pattern out of its packed table, 19 bytes per row. The caller must keep
// `row` below the pattern's n, as nothing here checks it.
Entries rowOf(std::size_t pattern, std::size_t row) {
  const resources::TransitionPattern p = resources::transitionPattern(pattern);
  Entries e{};
  std::copy_n(p.rows + row * 19, 19, e.begin());
  return e;
}

// The line at rest: each position d shows text row d.
Entries identity() {
  Entries e{};
  for (std::size_t d = 1; d <= 19; ++d) e[d - 1] = static_cast<std::uint8_t>(d);
  return e;
}

TEST(TransitionPatterns, AreStoredOneAfterAnotherWithTheirStepsAndSwitches) {
  // For each pattern, n, its number of rows and of drawn frames, followed by s, the row at which
  // the message line changes.
  const std::array<std::pair<int, int>, 8> ns = {
      {{20, 5}, {20, 10}, {20, 10}, {20, 10}, {40, 20}, {10, 5}, {39, 20}, {20, 10}}};
  std::size_t at = 0;
  for (std::size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(resources::TransitionPatternOffsets[i], at) << i;
    EXPECT_EQ(resources::TransitionPatterns[at], ns[i].first) << i;
    EXPECT_EQ(resources::TransitionPatterns[at + 1], ns[i].second) << i;
    // A pattern takes two header bytes plus n rows of 19. Pattern 0 occupies 2 + 20 * 19 = 382
    // bytes, so pattern 1 must start at 382.
    at += 2 + static_cast<std::size_t>(ns[i].first) * 19;
  }
  // The walk has to end exactly at the end of the table, so there are neither gaps nor trailing
  // bytes.
  EXPECT_EQ(at, resources::TransitionPatterns.size());
}

// A pattern row given in full, used to pin down the table independently of the rules checked by
// the other tests.
struct ListedRow {
  std::size_t pattern;
  std::size_t row;
  Entries entries;
};

// The rows written out in the definitions, and rows worked out by hand from the rules.
const ListedRow ListedRows[] = {
    {0, 1, {0, 1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 14, 15, 16, 17, 18, 19, 0}},
    {0, 2, {0, 0, 0, 2, 3, 4, 5, 7, 8, 10, 11, 13, 14, 16, 17, 19, 0, 0, 0}},
    {0, 3, {0, 0, 0, 0, 0, 0, 2, 5, 7, 10, 13, 16, 19, 0, 0, 0, 0, 0, 0}},
    {0, 4, {0, 0, 0, 0, 0, 0, 0, 0, 3, 10, 16, 0, 0, 0, 0, 0, 0, 0, 0}},
    {0, 5, {0, 0, 0, 0, 0, 0, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {0, 6, {0, 0, 0, 0, 0, 0, 0, 0, 16, 10, 3, 0, 0, 0, 0, 0, 0, 0, 0}},
    {0, 7, {0, 0, 0, 0, 0, 0, 19, 16, 13, 10, 7, 5, 2, 0, 0, 0, 0, 0, 0}},
    {0, 8, {0, 0, 0, 19, 17, 16, 14, 13, 11, 10, 8, 7, 6, 5, 4, 3, 0, 0, 0}},
    {0, 9, {0, 19, 18, 17, 16, 15, 14, 12, 11, 10, 9, 8, 6, 5, 4, 3, 2, 1, 0}},
    {0, 10, {19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}},
    {1, 3, {1, 2, 3, 4, 5, 6, 7, 0, 0, 0, 0, 0, 13, 14, 15, 16, 17, 18, 19}},
    {1, 9, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 19}},
    {1, 10, {}},
    {2, 1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15, 16, 17, 18, 19}},
    {2, 3, {0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 13, 14, 15, 16, 17, 18, 19, 0, 0}},
    {2, 9, {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 19, 0, 0, 0, 0, 0, 0, 0, 0}},
    {2, 10, {}},
    {3, 1, {5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13, 14, 14}},
    {3, 2, {7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10, 10, 11, 11, 11, 12, 12, 12, 13}},
    {3, 3, {8, 8, 8, 9, 9, 9, 9, 10, 10, 10, 10, 11, 11, 11, 11, 12, 12, 12, 12}},
    {3, 4, {8, 8, 9, 9, 9, 9, 9, 10, 10, 10, 10, 10, 11, 11, 11, 11, 11, 12, 12}},
    {3, 5, {9, 9, 9, 9, 9, 9, 10, 10, 10, 10, 10, 10, 11, 11, 11, 11, 11, 11, 12}},
    {3, 6, {9, 9, 9, 9, 9, 9, 10, 10, 10, 10, 10, 10, 10, 11, 11, 11, 11, 11, 11}},
    {3, 7, {9, 9, 0, 9, 9, 0, 10, 10, 0, 10, 10, 0, 10, 11, 0, 11, 11, 0, 11}},
    {3, 8, {9, 0, 0, 0, 9, 0, 10, 0, 0, 0, 10, 0, 10, 0, 0, 0, 11, 0, 11}},
    {3, 9, {0, 0, 0, 0, 9, 0, 0, 0, 0, 0, 10, 0, 0, 0, 0, 0, 11, 0, 0}},
    {3, 10, {}},
    {4, 1, {0, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}},
    {4, 2, {0, 2, 1, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}},
    {4, 10, {0, 0, 0, 0, 0, 0, 0, 0, 0, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}},
    {4, 15, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 15, 14, 13, 12, 11}},
    {4, 20, {}},
    {5, 1, {1, 2, 3, 0, 5, 6, 7, 8, 0, 10, 11, 12, 13, 0, 15, 16, 17, 18, 0}},
    {5, 3, {1, 0, 0, 0, 5, 6, 0, 0, 0, 10, 11, 0, 0, 0, 15, 16, 0, 0, 0}},
    {5, 4, {0, 0, 0, 0, 5, 0, 0, 0, 0, 10, 0, 0, 0, 0, 15, 0, 0, 0, 0}},
    {5, 5, {}},
    {6, 1, {2, 4, 5, 6, 7, 8, 9, 9, 10, 10, 11, 11, 12, 13, 14, 15, 16, 17, 19}},
    {6, 2, {2, 5, 7, 8, 8, 9, 9, 9, 10, 10, 10, 11, 11, 11, 12, 12, 13, 15, 18}},
    {6, 3, {3, 6, 8, 9, 9, 10, 10, 10, 11, 11, 11, 12, 12, 12, 13, 13, 14, 16, 19}},
    {6, 11, {11, 14, 16, 17, 17, 18, 18, 18, 19, 19, 19, 0, 0, 0, 0, 0, 0, 0, 0}},
    {6, 12, {12, 15, 17, 18, 18, 19, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {6, 19, {19, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {6, 20, {}},
    {7, 10, {}},
    {7, 19, {1, 2, 3, 4, 5, 0, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}},
    {7, 9, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 14, 0, 0, 0, 0, 0}},
};

TEST(TransitionPatterns, MatchTheListedRows) {
  for (const ListedRow& listed : ListedRows) {
    EXPECT_EQ(rowOf(listed.pattern, listed.row), listed.entries)
        << "pattern " << listed.pattern << " row " << listed.row;
  }
}

// A transition counts its rows down to 0, so the identity in row 0 leaves the new line at rest.
// The text is exchanged after row s has been drawn, and a blank row there hides the change; the
// flip keeps a single row, text row 9 in position 10.
TEST(TransitionPatterns, RowZeroIsTheIdentityAndRowSShowsOnlyTheFlipsMiddleRow) {
  for (std::size_t i = 0; i < 8; ++i) {
    const resources::TransitionPattern p = resources::transitionPattern(i);
    EXPECT_EQ(rowOf(i, 0), identity()) << i;
    Entries atSwitch{};
    if (i == 0) atSwitch[9] = 9;
    EXPECT_EQ(rowOf(i, p.s), atSwitch) << i;
  }
}

TEST(TransitionPatterns, SecondHalvesReplayTheFirstBackwards) {
  // For pattern i, row m - r repeats row r. Pattern 7 is left out because it brings positions back
  // in a different order from the one in which it loses them.
  const std::array<std::size_t, 7> mirrorAt = {20, 20, 20, 20, 40, 10, 40};
  for (std::size_t i = 0; i < mirrorAt.size(); ++i) {
    const std::size_t m = mirrorAt[i];
    const std::size_t n = resources::transitionPattern(i).n;
    for (std::size_t r = 1; r < m; ++r) {
      // Pattern 6 has 39 rows but mirrors about 40, so r = 1 would pair with row 39, which does
      // not exist. The check keeps both indices inside the table.
      if (m - r < n && r < n) {
        EXPECT_EQ(rowOf(i, m - r), rowOf(i, r)) << "pattern " << i << " row " << m - r;
      }
    }
  }
  // The drum roll's first frame is the full lens.
  EXPECT_EQ(rowOf(6, 38), rowOf(6, 2));
  EXPECT_EQ(rowOf(6, 28), rowOf(6, 12));
}

// Counts the positions that show text in any order, so a row and its upside-down form give the
// same number.
std::size_t shownPositions(const Entries& e) {
  return static_cast<std::size_t>(std::count_if(e.begin(), e.end(), [](auto v) { return v != 0; }));
}

TEST(TransitionPatterns, FlipNarrowsTurnsAndOpensAgain) {
  // Frames 1 to 20 show rows 19 down to 0.
  const std::array<std::size_t, 20> shown = {17, 13, 7, 3, 1, 3, 7, 13, 17, 19,
                                             17, 13, 7, 3, 1, 3, 7, 13, 17, 19};
  for (std::size_t frame = 1; frame <= 20; ++frame) {
    // Rows are played from the highest number down, so frame f shows row 20 - f: frame 1 is row
    // 19, and frame 20 is row 0 with all 19 positions.
    EXPECT_EQ(shownPositions(rowOf(0, 20 - frame)), shown[frame - 1]) << "frame " << frame;
  }
  // Frames 6 to 14 are upside down: the shown rows fall from top to bottom.
  for (std::size_t frame = 6; frame <= 14; ++frame) {
    const Entries e = rowOf(0, 20 - frame);
    std::vector<int> v;
    for (auto x : e) {
      if (x != 0) v.push_back(x);
    }
    // Checking the reversed sequence for rising order means the row numbers fall from top to
    // bottom. Background positions were left out above, since their zeros would break the order.
    EXPECT_TRUE(std::is_sorted(v.rbegin(), v.rend())) << "frame " << frame;
  }
}

// In these patterns a position shows its own text row or nothing, so the text appears and
// disappears in place and no row is shifted.
TEST(TransitionPatterns, PatternsThatDoNotMoveShowOnlyTheirOwnRows) {
  for (std::size_t i : {1, 5, 7}) {
    const resources::TransitionPattern p = resources::transitionPattern(i);
    for (std::size_t r = 0; r < p.n; ++r) {
      const Entries e = rowOf(i, r);
      for (std::size_t d = 1; d <= 19; ++d) {
        EXPECT_TRUE(e[d - 1] == 0 || e[d - 1] == d) << i << " " << r << " " << d;
      }
    }
  }
}

// Compares each frame's set of shown positions with the one before. Each list names all 19
// positions once, one in its first frame and two in each of the other nine, so the line is gone
// after frame 10 and complete after frame 20.
TEST(TransitionPatterns, DissolveLosesAndGainsPositionsInItsFixedOrder) {
  const std::vector<std::set<std::size_t>> lost = {{6},      {12, 17}, {2, 15}, {4, 9},  {5, 14},
                                                   {10, 19}, {8, 13},  {7, 18}, {3, 11}, {1, 16}};
  const std::vector<std::set<std::size_t>> gained = {{14},    {5, 9},  {2, 18}, {7, 12}, {10, 16},
                                                     {3, 19}, {6, 13}, {4, 17}, {8, 15}, {1, 11}};
  auto shownSet = [](std::size_t row) {
    std::set<std::size_t> s;
    const Entries e = rowOf(7, row);
    for (std::size_t d = 1; d <= 19; ++d) {
      if (e[d - 1] != 0) s.insert(d);
    }
    return s;
  };
  std::set<std::size_t> before = shownSet(0);  // the old line at rest
  for (std::size_t frame = 1; frame <= 10; ++frame) {
    const std::set<std::size_t> now = shownSet(20 - frame);
    std::set<std::size_t> gone;
    // set_difference and includes need sorted input, which std::set provides by its iteration
    // order.
    std::set_difference(before.begin(), before.end(), now.begin(), now.end(),
                        std::inserter(gone, gone.end()));
    EXPECT_EQ(gone, lost[frame - 1]) << "frame " << frame;
    before = now;
  }
  for (std::size_t frame = 11; frame <= 20; ++frame) {
    const std::set<std::size_t> now = shownSet(20 - frame);
    std::set<std::size_t> added;
    std::set_difference(now.begin(), now.end(), before.begin(), before.end(),
                        std::inserter(added, added.end()));
    EXPECT_EQ(added, gained[frame - 11]) << "frame " << frame;
    // In the second half positions may only be added; one that vanished again would not appear in
    // `added`, so it is checked here.
    EXPECT_TRUE(std::includes(now.begin(), now.end(), before.begin(), before.end()));
    before = now;
  }
}

// ---------------------------------------------------------------------------------------
// Message table

struct Run {
  int offset;
  int count;
};

// The shape of one message: starting column, number of characters and colour runs. Only part of
// the text is spelled out in `quoted`; the rest is covered by ContentFitsItsDescription.
struct ExpectedEntry {
  int x;
  int n;
  std::vector<Run> runs;
  std::string_view quoted;  // text the entry must contain as it stands
};

// The table is built on the first call and then shared. For lines with visible text, x centres n
// cells of 15 pixels in 320, rounded down: 9 characters give (320 - 135) / 2 = 92. The blank line
// does not follow this and starts at 137.
const std::vector<ExpectedEntry>& expectedEntries() {
  static const std::vector<ExpectedEntry> table = {
      {92, 9, {{32, 9}}, ""},
      {92,
       9,
       {{136, 1}, {128, 1}, {136, 1}, {128, 1}, {136, 1}, {128, 1}, {136, 1}, {128, 1}, {136, 1}},
       "PRESENTS:"},
      {77, 11, {{48, 1}, {32, 8}, {48, 2}}, ""},
      {25, 18, {{0, 6}, {24, 4}, {8, 7}, {24, 1}}, "CODED BY"},
      {32,
       17,
       {{40, 2}, {32, 1}, {40, 2}, {32, 2}, {40, 2}, {32, 2}, {40, 3}, {32, 2}, {40, 1}},
       "@ * @ * @ * @ * @"},
      {10, 20, {{32, 20}}, "CURRENT MEMBERS ARE:"},
      {10, 20, {{32, 8}, {40, 1}, {48, 11}}, "MAIN CODER"},
      {85, 10, {{48, 10}}, "AND ARTIST"},
      {17, 19, {{40, 9}, {32, 2}, {48, 8}}, "ARTIST?"},
      {32, 17, {{48, 8}, {32, 1}, {40, 8}}, "PERHAPS"},
      {47, 15, {{40, 15}}, ""},
      {2, 21, {{32, 21}}, ""},
      {17, 19, {{48, 19}}, "$ UNTIL NEXT TIME $"},
      {10, 20, {{128, 9}, {8, 11}}, ""},
      {17, 19, {{32, 19}}, ""},
      {70, 12, {{48, 12}}, ""},
      {70, 12, {{40, 12}}, ""},
      {85, 10, {{32, 10}}, ""},
      {32, 17, {{128, 1}, {136, 1}, {8, 12}, {136, 2}, {128, 1}}, "BYE FOR NOW"},
      {137, 1, {{128, 1}}, ""},
      {137, 1, {{128, 1}}, ""},
      {70, 12, {{32, 12}}, "IT'S OVER..."},
      {100, 8, {{40, 7}, {128, 1}}, "GO AWAY!"},
      {137, 1, {{128, 1}}, ""},
      {137, 1, {{128, 1}}, ""},
      {100, 8, {{40, 7}, {128, 1}}, "GO AWAY!"},
      {25, 18, {{0, 6}, {24, 4}, {8, 7}, {24, 1}}, "CODED BY"},
  };
  return table;
}

// A message split into its parts. runs[i] and runTexts[i] describe the same stretch, so parse must
// grow both together.
struct ParsedLine {
  int x = 0;
  std::string text;
  std::vector<Run> runs;
  std::vector<std::string> runTexts;
};

// Reads a stored message: one byte of column, then characters and colour codes up to a 0. It
// follows the same byte rules as the line renderer, so a byte of 1 is not counted as a character.
ParsedLine parse(const std::uint8_t* line) {
  ParsedLine p;
  p.x = line[0];
  for (const std::uint8_t* b = line + 1; *b != 0; ++b) {
    if (*b == 1) {
      // Steps over the code to its argument before the loop can test it for 0. Entry 3 begins with
      // offset 0 and would otherwise end at once.
      ++b;
      p.runs.push_back({*b, 0});
      p.runTexts.emplace_back();
      continue;
    }
    p.text.push_back(static_cast<char>(*b));
    // Characters ahead of the first colour code would belong to no run, so they are added to the
    // text alone.
    if (!p.runs.empty()) {
      ++p.runs.back().count;
      p.runTexts.back().push_back(static_cast<char>(*b));
    }
  }
  return p;
}

// Leaves trailing spaces out of the count, except in a line made only of spaces, where all of them
// count. That is why the blank line " " has length 1 and not 0.
int characterCount(const std::string& text) {
  const auto last = text.find_last_not_of(' ');
  return last == std::string::npos ? static_cast<int>(text.size()) : static_cast<int>(last) + 1;
}

TEST(MessageTable, EveryEntryHasItsColumnCountAndColourRuns) {
  ASSERT_EQ(resources::MessageTable.size(), expectedEntries().size());
  for (std::size_t e = 0; e < resources::MessageTable.size(); ++e) {
    const ExpectedEntry& want = expectedEntries()[e];
    const ParsedLine got = parse(resources::MessageTable[e]);
    EXPECT_EQ(got.x, want.x) << "entry " << e;
    EXPECT_EQ(characterCount(got.text), want.n) << "entry " << e << ": " << got.text;
    // This must stop the test on a mismatch, because the loop below indexes the parsed runs by the
    // expected number.
    ASSERT_EQ(got.runs.size(), want.runs.size()) << "entry " << e << ": " << got.text;
    for (std::size_t r = 0; r < want.runs.size(); ++r) {
      EXPECT_EQ(got.runs[r].offset, want.runs[r].offset) << "entry " << e << " run " << r;
      EXPECT_EQ(got.runs[r].count, want.runs[r].count) << "entry " << e << " run " << r;
    }
    EXPECT_NE(got.text.find(want.quoted), std::string::npos) << "entry " << e << ": " << got.text;
    // Every line starts with a colour code and fits its row.
    EXPECT_EQ(resources::MessageTable[e][1], 1) << "entry " << e;
    // The widest entry, 21 characters from column 2, ends at 2 + 315 = 317, within the 320
    // columns. A longer line would spill into the next row of the buffer.
    EXPECT_LE(got.x + want.n * 15, 320) << "entry " << e;
  }
}

// Checks the wording by relations between entries: a name is read from one entry's colour run and
// then expected in the others, so the test does not spell it out.
TEST(MessageTable, ContentFitsItsDescription) {
  auto text = [](std::size_t e) { return parse(resources::MessageTable[e]).text; };
  auto runText = [](std::size_t e, std::size_t r) {
    return parse(resources::MessageTable[e]).runTexts.at(r);
  };
  EXPECT_EQ(text(0), "@ V Y X @");
  EXPECT_EQ(text(2), "- HORIZON -");
  // The author's handle, the same in both places.
  const std::string author = runText(3, 2);
  EXPECT_EQ(author.size(), 7u);
  EXPECT_EQ(text(3), "CODED BY @" + author + "@");
  EXPECT_EQ(text(6), author + " @ MAIN CODER");
  const std::string second = runText(8, 0);
  // One space that is neither first nor last means exactly two words.
  EXPECT_EQ(std::count(second.begin(), second.end(), ' '), 1);
  EXPECT_NE(second.front(), ' ');
  EXPECT_NE(second.back(), ' ');
  EXPECT_EQ(text(8), second + " @ ARTIST?");
  EXPECT_EQ(text(9), runText(9, 0) + "* PERHAPS");
  EXPECT_EQ(text(10).back(), '?');
  EXPECT_EQ(text(11).back(), '?');
  const std::string jokeWord = runText(13, 0);
  EXPECT_EQ(jokeWord.find(' '), std::string::npos);
  EXPECT_EQ(jokeWord.back(), ':');
  EXPECT_EQ(text(17).back(), '?');
  EXPECT_EQ(text(18), "*@ BYE FOR NOW @*");
  EXPECT_EQ(text(19), " ");
}

TEST(MessageTable, ReferencesTwentyTwoDistinctLines) {
  // Pointers are compared, not text, so repeated entries must refer to the same stored line. 27
  // entries less 5 repeats leave 22.
  const std::set<const std::uint8_t*> distinct(resources::MessageTable.begin(),
                                               resources::MessageTable.end());
  EXPECT_EQ(distinct.size(), 22u);
  for (std::size_t e : {20, 23, 24})
    EXPECT_EQ(resources::MessageTable[e], resources::MessageTable[19]);
  EXPECT_EQ(resources::MessageTable[25], resources::MessageTable[22]);
  EXPECT_EQ(resources::MessageTable[26], resources::MessageTable[3]);
}

// ---------------------------------------------------------------------------------------
// The panel on its own buffers, with a font that shows which glyph row lands where.

constexpr std::uint8_t BackgroundOf(std::size_t row) {
  return static_cast<std::uint8_t>(200 + row);
}

// Runs a MessagePanel on private buffers and reads the result back from video memory. The panel is
// built from references to the buffers and the font, so it is declared after them and is destroyed
// before them.
class PanelHarness {
 public:
  PanelHarness() {
    // Every glyph but the space: a solid cell whose row r carries r + 1, so a screen pixel
    // names the text row it came from (the offsets of the lines stay below 200 - 19).
    for (std::uint8_t i = 1; i < 66; ++i) {
      fixture_.fill(i, [](std::size_t r, std::size_t) { return static_cast<std::uint8_t>(r + 1); });
    }
    for (std::size_t r = 0; r < 38; ++r) {
      std::fill_n(background_->begin() + r * Row, Row, BackgroundOf(r));
    }
    panel_ = std::make_unique<panel::MessagePanel>(fixture_.font(), *background_, *text_, *compose_,
                                                   *video_);
    // Clears the text before the first frame, so the first transition has an empty line to take
    // away.
    panel_->clearPanelText();
  }

  // One main-loop frame; true when it drew the panel (a drawn frame rewrites every byte of
  // rows 64 to 82, and neither text nor background is 0xEE).
  bool frame() {
    // 0xEE is 238, above the background values, which end at 237, and above all text values.
    // Refilling it before each frame makes an undrawn frame recognisable from its first byte.
    std::fill_n(video_->begin() + resources::PanelTop * Row, resources::PanelRows * Row,
                std::uint8_t{0xEE});
    panel_->messagePanelFrame();
    return (*video_)[resources::PanelTop * Row] != 0xEE;
  }

  // Runs to the end of the first drawn frame of transition t (counting from 0, t not yet
  // started).
  void toFirstFrameOf(std::size_t t) {
    for (;;) {
      // A transition starts in a frame that begins with the counter at 0 and ends with it
      // non-zero. That frame draws nothing, so one more is run to reach the first drawn one.
      const bool holding = panel_->transitionCounter() == 0;
      frame();
      // The increment comes last in the condition, so it happens only when a transition starts.
      // started_ is kept between calls, which lets a test ask for transition 19 and later for 21;
      // asking for one already started would loop without end.
      if (holding && panel_->transitionCounter() != 0 && started_++ == t) {
        frame();
        return;
      }
    }
  }

  panel::MessagePanel& panel() { return *panel_; }
  const PanelBuffer& text() const { return *text_; }
  std::uint8_t screen(std::size_t row, std::size_t x) const { return (*video_)[row * Row + x]; }
  // Takes a screen row, 64 to 82, and compares all its pixels with the background row 64 lower.
  bool rowIsBackground(std::size_t row) const {
    return std::all_of(video_->begin() + row * Row, video_->begin() + (row + 1) * Row,
                       [row](auto v) { return v == BackgroundOf(row - 64); });
  }
  // Screen row 63 + d shows row v of the text (by default the current one) over the
  // background.
  bool rowShows(std::size_t d, std::size_t v) const { return rowShows(d, v, *text_); }
  // Works out the expected pixel as the panel does: text where it is not 0, otherwise the
  // background of that position. Position d lies on screen row 63 + d, in front of background row
  // d - 1.
  bool rowShows(std::size_t d, std::size_t v, const PanelBuffer& text) const {
    for (std::size_t x = 0; x < Row; ++x) {
      const std::uint8_t t = text[v * Row + x];
      const std::uint8_t want = t != 0 ? t : BackgroundOf(d - 1);
      if (screen(63 + d, x) != want) return false;
    }
    return true;
  }
  bool panelIsBackground() const {
    for (std::size_t row = 64; row <= 82; ++row) {
      if (!rowIsBackground(row)) return false;
    }
    return true;
  }

 private:
  FixtureFont fixture_;
  std::unique_ptr<PanelBuffer> background_ = std::make_unique<PanelBuffer>();
  std::unique_ptr<PanelBuffer> text_ = std::make_unique<PanelBuffer>();
  std::unique_ptr<PanelBuffer> compose_ = std::make_unique<PanelBuffer>();
  std::unique_ptr<platform::VideoMemory> video_ = std::make_unique<platform::VideoMemory>();
  std::unique_ptr<panel::MessagePanel> panel_;
  std::size_t started_ = 0;
};

// The sequence starts at pattern 1, not 0, with entry 0, and currentN and currentS already match
// that pattern. The short first hold of 10 frames brings the first message quickly.
TEST(MessagePanel, StartsWithTheSpecifiedState) {
  PanelHarness h;
  const panel::MessagePanel& p = h.panel();
  EXPECT_EQ(p.HoldTimer, 10);
  EXPECT_EQ(p.transitionCounter(), 0);
  EXPECT_EQ(p.patternIndex(), 1);
  EXPECT_EQ(p.lineIndex(), 0);
  EXPECT_EQ(p.currentN(), 20);
  EXPECT_EQ(p.currentS(), 10);
  EXPECT_EQ(p.lineCount(), 27);
}

TEST(MessagePanel, FirstTransitionDrawsFrames11To30AndUncoversEntry0) {
  PanelHarness h;
  // The hold timer falls by one per frame, from 10 to 1 over these nine frames; the tenth takes it
  // to 0 and starts the transition.
  for (int f = 1; f <= 9; ++f) {
    EXPECT_FALSE(h.frame()) << f;
    EXPECT_EQ(h.panel().HoldTimer, 10 - f);
  }
  EXPECT_FALSE(h.frame());  // frame 10 starts the transition, draws nothing
  // The timer is reloaded when the transition starts, but the hold it measures begins only after
  // the last drawn frame, as frame 158 below shows.
  EXPECT_EQ(h.panel().HoldTimer, 128);
  EXPECT_EQ(h.panel().transitionCounter(), 20);
  for (int f = 11; f <= 20; ++f) {
    ASSERT_TRUE(h.frame()) << f;
    // The line being taken away is still empty, so the first ten drawn frames look like plain
    // background.
    EXPECT_TRUE(h.panelIsBackground()) << "frame " << f << " shows something new";
  }
  EXPECT_EQ(h.panel().lineIndex(), 1);  // entry 0 rendered at the end of frame 20
  for (int f = 21; f <= 30; ++f) ASSERT_TRUE(h.frame()) << f;
  // Entry 0 complete: glyph rows 1 to 18 on screen rows 64 to 81, row 82 the background.
  for (std::size_t d = 1; d <= 18; ++d) EXPECT_TRUE(h.rowShows(d, d)) << d;
  EXPECT_TRUE(h.rowIsBackground(82));
  EXPECT_EQ(h.screen(64, 92), 32 + 2);  // the ball at x = 92 in offset 32, glyph row 1
  // The ninth character starts at 92 + 8 * 15 = 212 and its last column is 226. Screen row 81
  // shows text row 18, whose pixels are 19 plus the offset 32.
  EXPECT_EQ(h.screen(81, 92 + 8 * 15 + 14), 32 + 19);
  EXPECT_EQ(h.screen(64, 91), BackgroundOf(0));
  // The pattern index moves on when the transition ends, ten frames after the line index did,
  // because the running transition still needs its own pattern.
  EXPECT_EQ(h.panel().patternIndex(), 2);
  EXPECT_EQ(h.panel().currentN(), 20);

  // Frames 31 to 157 use up 127 of the 128 hold frames. Frame 158 uses the last one and starts the
  // next transition without drawing, so drawing resumes at 159.
  for (int f = 31; f <= 157; ++f) ASSERT_FALSE(h.frame()) << f;
  for (int f = 158; f <= 178; ++f) {
    EXPECT_EQ(h.frame(), f != 158) << f;
    if (f > 158 && f < 178) {
      EXPECT_EQ(h.panel().patternIndex(), 2);
    }
  }
  EXPECT_FALSE(h.frame());
  EXPECT_EQ(h.panel().lineIndex(), 2);
}

// Transition t uses pattern (t + 1) mod 8 and brings entry t mod 27.
TEST(MessagePanel, EntriesAndPatternsWrapAround) {
  PanelHarness h;
  std::size_t transition = 0;
  std::uint8_t pattern = h.panel().patternIndex();
  // Patterns repeat after 8 transitions and entries after 27, so a given pairing returns after
  // 216. 220 transitions go through all of them and past the wrap.
  while (transition < 220) {
    const std::uint8_t line = h.panel().lineIndex();
    h.frame();
    // The line index changes in the middle of a transition, when the pattern index still belongs
    // to it. Checking at this moment ties entry and pattern to the same transition number.
    if (h.panel().lineIndex() != line) {
      EXPECT_EQ(line, transition % 27) << transition;
      EXPECT_EQ(h.panel().patternIndex(), (transition + 1) % 8) << transition;
      EXPECT_EQ(h.panel().lineIndex(), (transition + 1) % 27) << transition;
      ++transition;
    }
    if (h.panel().patternIndex() != pattern) {
      EXPECT_EQ(h.panel().patternIndex(), (pattern + 1) % 8);
      // n and s must change together with the pattern index, as the next transition takes its
      // length and its switching row from them.
      EXPECT_EQ(h.panel().currentN(), resources::transitionPattern(h.panel().patternIndex()).n);
      EXPECT_EQ(h.panel().currentS(), resources::transitionPattern(h.panel().patternIndex()).s);
      pattern = h.panel().patternIndex();
    }
  }
}

TEST(MessagePanel, FlipsFifteenthFrameShowsGlyphRow9AloneOnRow73) {
  PanelHarness h;
  h.toFirstFrameOf(7);  // pattern 0, taking entry 6 away
  ASSERT_EQ(h.panel().patternIndex(), 0);
  for (int f = 2; f <= 14; ++f) h.frame();
  // The line changes at the end of this frame, after it is drawn.
  const auto oldLine = std::make_unique<PanelBuffer>(h.text());
  h.frame();
  // 20 frames less the 15 drawn leave 5, which is this pattern's s, the point at which the line
  // changes.
  ASSERT_EQ(h.panel().transitionCounter(), 5);
  for (std::size_t row = 64; row <= 82; ++row) {
    if (row == 73) {
      EXPECT_TRUE(h.rowShows(10, 9, *oldLine));
      // Shows that text row 9 has visible pixels. With a blank row the check above would hold even
      // if nothing had been drawn.
      EXPECT_FALSE(h.rowIsBackground(73));
    } else {
      EXPECT_TRUE(h.rowIsBackground(row)) << row;
    }
  }
  // Its tenth frame shows the whole line upside down; position 1 shows the blank row 19,
  // which looks like the background.
  PanelHarness g;
  g.toFirstFrameOf(7);
  for (int f = 2; f <= 10; ++f) g.frame();
  EXPECT_TRUE(g.rowIsBackground(64));
  // In the upside-down row, position d shows text row 20 - d.
  for (std::size_t d = 2; d <= 19; ++d) EXPECT_TRUE(g.rowShows(d, 20 - d)) << d;
}

TEST(MessagePanel, DrumRollDraws39FramesStartingWithTheFullLens) {
  PanelHarness h;
  h.toFirstFrameOf(5);  // pattern 6
  ASSERT_EQ(h.panel().patternIndex(), 6);
  // The first frame draws row 38, which equals row 2, the row written out in the listed table.
  const Entries lens = rowOf(6, 2);
  for (std::size_t d = 1; d <= 19; ++d) EXPECT_TRUE(h.rowShows(d, lens[d - 1])) << d;
  int drawn = 1;
  while (h.frame()) ++drawn;
  // The loop stops at the first frame that draws nothing, so the count covers the whole
  // transition, one frame for each of the pattern's 39 rows.
  EXPECT_EQ(drawn, 39);
  EXPECT_EQ(h.panel().patternIndex(), 7);
}

TEST(MessagePanel, TransitionsToAndFromTheBlankLine) {
  // Transition 19 takes entry 18 away and brings the blank line: its second half shows the
  // background alone. Transition 21 leaves the blank line: its first half shows nothing.
  PanelHarness h;
  h.toFirstFrameOf(19);
  // Remembers whether the old message was visible at any time. Without it, a panel that showed
  // nothing at all would pass the rest of this half.
  bool showedOld = !h.panelIsBackground();
  // The loop ends when the counter reaches s, that is, just after the blank line has replaced
  // entry 18 in the text buffer.
  while (h.panel().transitionCounter() > h.panel().currentS()) {
    h.frame();
    showedOld = showedOld || !h.panelIsBackground();
  }
  EXPECT_TRUE(showedOld);
  // The remaining frames must all be drawn, although they show nothing but background: a blank
  // line still runs its transition in full.
  while (h.panel().transitionCounter() > 0) {
    ASSERT_TRUE(h.frame());
    EXPECT_TRUE(h.panelIsBackground());
  }
  // Skips transition 20, which replaces one blank line with another, and stops in the one that
  // brings entry 21.
  h.toFirstFrameOf(21);
  EXPECT_TRUE(h.panelIsBackground());
  while (h.panel().transitionCounter() > h.panel().currentS()) {
    ASSERT_TRUE(h.frame());
    EXPECT_TRUE(h.panelIsBackground());
  }
  while (h.panel().transitionCounter() > 0) h.frame();
  EXPECT_FALSE(h.panelIsBackground());  // "IT'S OVER..." at rest
  for (std::size_t d = 1; d <= 18; ++d) EXPECT_TRUE(h.rowShows(d, d)) << d;
}

// Glyphs are 19 rows high, so they fill text rows 0 to 18 and leave row 19 empty. Position 19
// shows this row at rest, which is why screen row 82 stays background. 5000 frames are enough for
// all 27 entries to be rendered.
TEST(MessagePanel, TextRow19StaysBlank) {
  PanelHarness h;
  for (int i = 0; i < 5000; ++i) {
    h.frame();
    ASSERT_TRUE(std::all_of(h.text().begin() + 19 * Row, h.text().begin() + 20 * Row,
                            [](auto v) { return v == 0; }));
  }
}

// ---------------------------------------------------------------------------------------
// The panel in the whole intro: main-loop frame n is refresh 128 + n, and a key typed after
// refresh 128 + f is read at the end of frame f.

struct PanelFrame {
  std::uint8_t counter;
  std::uint8_t pattern;
  std::uint8_t line;
  std::uint16_t hold;
};

// Runs the whole intro and samples the panel once per main-loop frame. The limit adds the 128
// refreshes before the main loop and two more, so at least `frames` samples are expected.
std::vector<PanelFrame> panelFrames(std::vector<vga::ScheduledKey> keys, std::uint64_t frames) {
  std::vector<PanelFrame> out;
  testing_support::runIntro(std::move(keys), 128 + frames + 2,
                            [&](const frame::IntroState& s, display::HeadlessDisplay&) {
                              out.push_back({s.panel.transitionCounter(), s.panel.patternIndex(),
                                             s.panel.lineIndex(), s.panel.HoldTimer});
                            });
  return out;
}

// Main-loop frames (from 1) in which the panel was drawn: those that began with a count.
std::vector<std::size_t> drawnFrames(const std::vector<PanelFrame>& frames) {
  std::vector<std::size_t> drawn;
  for (std::size_t i = 1; i < frames.size(); ++i) {
    // The samples are taken at the end of a frame, so a non-zero count in one means the following
    // frame draws. Sample i - 1 belongs to frame i, hence i + 1 is recorded.
    if (frames[i - 1].counter != 0) drawn.push_back(i + 1);
  }
  return drawn;
}

// Both ends are included, so range(11, 30) is the 20 frames of one transition.
std::vector<std::size_t> range(std::size_t from, std::size_t to) {
  std::vector<std::size_t> r;
  for (std::size_t i = from; i <= to; ++i) r.push_back(i);
  return r;
}

std::vector<std::size_t> concat(std::vector<std::size_t> a, const std::vector<std::size_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(PanelInTheIntro, RunsOnItsScheduleWithNoKeyPressed) {
  const auto frames = panelFrames({}, 330);
  ASSERT_GE(frames.size(), 330u);
  // The third transition starts drawing 148 frames after the second: 20 drawn frames and a hold of
  // 128, whose last frame starts it without drawing. The lists are compared whole, so an extra
  // drawn frame fails too.
  EXPECT_EQ(drawnFrames(frames), concat(concat(range(11, 30), range(159, 178)), range(307, 326)));
  EXPECT_EQ(frames[9].counter, 20);  // frame 10 starts the first transition
  EXPECT_EQ(frames[9].pattern, 1);
  EXPECT_EQ(frames[19].line, 1);  // entry 0 rendered at the end of frame 20
  EXPECT_EQ(frames[157].pattern, 2);
  EXPECT_EQ(frames[177].line, 2);
}

TEST(PanelInTheIntro, EnterBringsTheNextMessageEarly) {
  // Read at the end of frame 50 while holding: the first drawn frame is 56.
  const auto holding = panelFrames({{128 + 50, '\r'}}, 100);
  // Enter shortens the hold to 5 frames: 51 to 55 count it down, frame 55 starts the transition
  // and frame 56 is the first to draw.
  EXPECT_EQ(drawnFrames(holding), concat(range(11, 30), range(56, 75)));
  // Read during the first transition: it runs on unchanged, and the next draws six frames
  // after its last.
  const auto during = panelFrames({{128 + 15, '\r'}}, 80);
  // The first transition still ends at frame 30. Frames 31 to 35 are then the shortened hold, so
  // drawing begins at 36.
  EXPECT_EQ(drawnFrames(during), concat(range(11, 30), range(36, 55)));
  // Another Enter during a hold sets it back to 5.
  const auto twice = panelFrames({{128 + 50, '\r'}, {128 + 53, '\r'}}, 100);
  // The second Enter, read at the end of frame 53, starts the count of 5 again. Frames 54 to 58
  // use it up, and drawing begins at 59 instead of 56.
  EXPECT_EQ(drawnFrames(twice), concat(range(11, 30), range(59, 78)));
}

TEST(PanelInTheIntro, DetailLevelLeavesThePanelSequenceUnchanged) {
  const auto plain = panelFrames({}, 200);
  for (std::uint8_t key : {'1', '2', '3'}) {
    // The key is read at the end of frame 12, while the first transition is being drawn, so a
    // level change that disturbed the counter would show from there on.
    const auto changed = panelFrames({{128 + 12, key}}, 200);
    // Equal lengths are required first, since the loop reads both recordings with the same index.
    ASSERT_EQ(changed.size(), plain.size());
    for (std::size_t i = 0; i < plain.size(); ++i) {
      EXPECT_EQ(changed[i].counter, plain[i].counter) << key << " frame " << i + 1;
      EXPECT_EQ(changed[i].line, plain[i].line) << key << " frame " << i + 1;
    }
  }
}

}  // namespace
