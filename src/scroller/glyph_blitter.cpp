#include "scroller/glyph_blitter.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

#include "platform/platform.hpp"

namespace scroller {
namespace {

constexpr auto RowBytes = static_cast<std::uint16_t>(platform::ScreenWidth);
// Offset of row 68, column 0: a glyph stops once its next row would start beyond it.
constexpr std::uint16_t BottomLimit = 68 * RowBytes;

// A row of up to this many pixels, as the wave's depths give (12 to 16 with the built-in
// font), is drawn as one vector.
constexpr std::size_t RowVector = 16;
constexpr std::size_t MaxShifts = 8;

// Both directions step by `depth` in 1/256 source pixels; the 8-bit fractions carry whole
// source pixels, so no pixel costs a multiply or a divide. Pixel by pixel, for the depths and
// places that the vector rows below do not take.
template <BlitMode Mode>
void blitStepwise(const std::uint8_t* source, std::uint8_t* screen, std::uint16_t destination,
                  std::uint16_t depth, std::uint8_t width, std::uint8_t height,
                  std::uint8_t colourOffset) {
  const std::uint8_t* sourceRow = source;
  std::uint16_t destinationRow = destination;
  std::uint8_t rowsConsumed = 0;
  auto verticalFraction = static_cast<std::uint8_t>(2u * depth);
  for (;;) {
    std::uint8_t* to = screen + destinationRow;
    std::uint8_t columnsConsumed = 0;
    std::uint8_t horizontalFraction = 0;
    for (;;) {
      const std::uint8_t pixel = sourceRow[columnsConsumed];
      if (pixel != 0 && (Mode == BlitMode::Overwrite || *to == 0)) {
        *to = static_cast<std::uint8_t>(pixel + colourOffset);
      }
      ++to;
      const unsigned sum = horizontalFraction + unsigned{depth};
      horizontalFraction = static_cast<std::uint8_t>(sum);
      const unsigned moved = sum >> 8;
      if (moved == 0) continue;
      columnsConsumed = static_cast<std::uint8_t>(columnsConsumed + moved);
      if (columnsConsumed >= width) break;
    }
    destinationRow = static_cast<std::uint16_t>(destinationRow + RowBytes);
    if (destinationRow > BottomLimit) return;
    const unsigned sum = verticalFraction + unsigned{depth};
    verticalFraction = static_cast<std::uint8_t>(sum);
    const auto rowsMoved = static_cast<std::uint8_t>(sum >> 8);
    rowsConsumed = static_cast<std::uint8_t>(rowsConsumed + rowsMoved);
    if (rowsConsumed >= height) return;
    sourceRow += static_cast<std::size_t>(width) * rowsMoved;
  }
}

// The fractions start again with every row, so every destination row shows the same source
// columns: pixel j shows column j * depth / 256 (rounded down), which is where the 8-bit
// fraction steps add up to, and the row ends before the first pixel at which that product
// reaches the glyph width. So j + shift(j) is the column of pixel j, and the shift grows (or,
// below depth 256, falls) by at most one per pixel: 0 and -1 at depth 246, 0 to 3 at 327.
// A row is therefore put together from as many copies of its source row as there are shifts,
// each moved by its shift and masked to the pixels that take it: whole vectors, no pixel by
// pixel. One walk serves every row of the glyph.
struct RowWalk {
  int firstShift = 0;
  std::size_t shifts = 0;  // 0: the row is too long, or spread over too many shifts
  // For shift firstShift + k: 0xFF at the pixels that take it. Only the first `shifts` hold.
  std::array<std::array<std::uint8_t, RowVector>, MaxShifts> takes;
};

RowWalk walkRow(std::uint16_t depth, std::uint8_t width) {
  RowWalk walk;
  const std::uint32_t d = depth;
  // A row always has its first pixel; its last is followed by a column step.
  const std::uint32_t pixels = (std::max<std::uint32_t>(width, 1) * 256 + d - 1) / d;
  if (pixels > RowVector) return walk;
  const int lastShift = static_cast<int>((pixels - 1) * d / 256) - static_cast<int>(pixels - 1);
  if (std::abs(lastShift) >= static_cast<int>(MaxShifts)) return walk;
  // 16-bit products suffice: a row of two or more pixels within MaxShifts has a depth below
  // 8 * 256 + 256, and the products of the pixels past the row's end are not used.
  constexpr std::int8_t PastTheRow = INT8_MAX;  // no shift matches it
  std::array<std::int8_t, RowVector> shift;
  for (std::uint16_t j = 0; j < RowVector; ++j) {
    const auto column = static_cast<std::uint16_t>(static_cast<std::uint16_t>(j * depth) >> 8);
    shift[j] = j < pixels ? static_cast<std::int8_t>(column - j) : PastTheRow;
  }
  walk.firstShift = std::min(lastShift, 0);
  walk.shifts = static_cast<std::size_t>(std::abs(lastShift)) + 1;
  for (std::size_t k = 0; k < walk.shifts; ++k) {
    const auto s = static_cast<std::int8_t>(walk.firstShift + static_cast<int>(k));
    for (std::size_t j = 0; j < RowVector; ++j) walk.takes[k][j] = shift[j] == s ? 0xFF : 0;
  }
  return walk;
}

// Selects rather than branches: glyph pixels and holes alternate too irregularly to predict,
// and the selects compile to vector blends. Source pixels of 0, and the vector's bytes past
// the row's end, leave the destination as it is.
template <BlitMode Mode>
void drawWalkedRow(const RowWalk& walk, const std::uint8_t* sourceRow, std::uint8_t* to,
                   std::uint8_t colourOffset) {
  std::array<std::uint8_t, RowVector> pixels{};
  for (std::size_t k = 0; k < walk.shifts; ++k) {
    const std::uint8_t* from = sourceRow + walk.firstShift + static_cast<int>(k);
    const std::array<std::uint8_t, RowVector>& takes = walk.takes[k];
    for (std::size_t j = 0; j < RowVector; ++j) pixels[j] |= from[j] & takes[j];
  }
  std::array<std::uint8_t, RowVector> screen;
  std::memcpy(screen.data(), to, RowVector);
  for (std::size_t j = 0; j < RowVector; ++j) {
    const bool write = pixels[j] != 0 && (Mode == BlitMode::Overwrite || screen[j] == 0);
    screen[j] = write ? static_cast<std::uint8_t>(pixels[j] + colourOffset) : screen[j];
  }
  std::memcpy(to, screen.data(), RowVector);
}

// The rows of blitStepwise, each drawn from the walk; those outside the inked rows step on
// without drawing.
template <BlitMode Mode>
void blitWalked(const RowWalk& walk, InkedRows inked, const std::uint8_t* source,
                std::uint8_t* screen, std::uint16_t destination, std::uint16_t depth,
                std::uint8_t width, std::uint8_t height, std::uint8_t colourOffset) {
  const std::uint8_t* sourceRow = source;
  std::uint16_t destinationRow = destination;
  std::uint8_t rowsConsumed = 0;
  auto verticalFraction = static_cast<std::uint8_t>(2u * depth);
  for (;;) {
    if (rowsConsumed >= inked.first) {
      drawWalkedRow<Mode>(walk, sourceRow, screen + destinationRow, colourOffset);
    }
    destinationRow = static_cast<std::uint16_t>(destinationRow + RowBytes);
    if (destinationRow > BottomLimit) return;
    const unsigned sum = verticalFraction + unsigned{depth};
    verticalFraction = static_cast<std::uint8_t>(sum);
    const auto rowsMoved = static_cast<std::uint8_t>(sum >> 8);
    rowsConsumed = static_cast<std::uint8_t>(rowsConsumed + rowsMoved);
    if (rowsConsumed >= height || rowsConsumed > inked.last) return;
    sourceRow += static_cast<std::size_t>(width) * rowsMoved;
  }
}

// The moved copies read a little before and after each source row, which must stay inside
// the font's block, and the row vectors may reach past a row's last pixel (rewriting bytes as
// they are) but not past the buffer. Only the first row can lie that far down: a later one
// starts by row 68.
bool vectorRowsFit(const RowWalk& walk, const resources::Font& font, const std::uint8_t* source,
                   std::uint16_t destination) {
  if (walk.shifts == 0) return false;
  const resources::GlyphMetrics& m = font.metrics();
  const std::span<const std::uint8_t> block = font.block();
  // The first row is drawn even from a glyph without rows.
  const std::ptrdiff_t lastRow = std::max(std::ptrdiff_t{m.height} - 1, std::ptrdiff_t{0});
  const std::ptrdiff_t start = source - block.data() + walk.firstShift;
  const std::ptrdiff_t end =
      start + lastRow * m.width + static_cast<std::ptrdiff_t>(walk.shifts - 1 + RowVector);
  return start >= 0 && end <= static_cast<std::ptrdiff_t>(block.size()) &&
         destination + RowVector <= VirtualScreenBytes;
}

template <BlitMode Mode>
void blit(const resources::Font& font, std::uint8_t glyph, VirtualScreen& virtualScreen,
          std::uint16_t destination, std::uint16_t depth, InkedRows inked) {
  const resources::GlyphMetrics& m = font.metrics();
  const std::uint8_t* const source = font.glyph(glyph);
  const RowWalk walk = walkRow(depth, m.width);
  if (vectorRowsFit(walk, font, source, destination)) {
    blitWalked<Mode>(walk, inked, source, virtualScreen.data(), destination, depth, m.width,
                     m.height, font.ColourOffset);
  } else {
    blitStepwise<Mode>(source, virtualScreen.data(), destination, depth, m.width, m.height,
                       font.ColourOffset);
  }
}

}  // namespace

std::size_t scaledRows(std::uint16_t depth, std::uint8_t height) {
  // As blitStepwise steps: a row, then the fraction that moves on in the source. No glyph the
  // composition can hold is taller than MaxScaledRows.
  std::size_t rows = 1;
  std::uint8_t rowsConsumed = 0;
  auto verticalFraction = static_cast<std::uint8_t>(2u * depth);
  for (; rows < MaxScaledRows; ++rows) {
    const unsigned sum = verticalFraction + unsigned{depth};
    verticalFraction = static_cast<std::uint8_t>(sum);
    rowsConsumed = static_cast<std::uint8_t>(rowsConsumed + (sum >> 8));
    if (rowsConsumed >= height) break;
  }
  return rows;
}

InkedRows findInkedRows(const resources::Font& font, std::uint8_t glyph) {
  const resources::GlyphMetrics& m = font.metrics();
  const std::uint8_t* const pixels = font.glyph(glyph);
  // The steps draw a first row even for a glyph without rows; leave that to them.
  if (m.height == 0) return {};
  InkedRows inked{UINT8_MAX, 0};
  for (std::uint8_t row = 0; row < m.height; ++row) {
    const std::uint8_t* const from = pixels + std::size_t{row} * m.width;
    if (std::all_of(from, from + m.width, [](std::uint8_t p) { return p == 0; })) continue;
    inked.first = std::min(inked.first, row);
    inked.last = row;
  }
  return inked;
}

void drawGlyphScaled(const resources::Font& font, VirtualScreen& virtualScreen, std::uint8_t glyph,
                     std::uint16_t destination, std::uint16_t depth, BlitMode mode,
                     InkedRows inked) {
  assert(depth >= 1);
  if (inked.first > inked.last) return;
  if (mode == BlitMode::Overwrite) {
    blit<BlitMode::Overwrite>(font, glyph, virtualScreen, destination, depth, inked);
  } else {
    blit<BlitMode::FillEmpty>(font, glyph, virtualScreen, destination, depth, inked);
  }
}

}  // namespace scroller
