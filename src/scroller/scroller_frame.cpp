#include "scroller/scroller_frame.hpp"

#include <algorithm>
#include <array>
#include <cstring>

namespace scroller {
namespace {

constexpr std::size_t RowBytes = platform::ScreenWidth;
constexpr std::size_t BandLeft = 20;
constexpr std::size_t BandWidth = 280;  // columns 20 to 299
constexpr std::size_t BandSourceRow = 47;
constexpr std::size_t BandScreenRow = 165;
constexpr std::size_t BandRows = 21;
constexpr std::size_t FirstSeparatorRow = 186;
constexpr std::size_t ReflectionScreenRow = 188;
constexpr std::size_t ReflectionSourceRow = 68;  // the base line, reflected upward
constexpr std::size_t ReflectionRows = 15;
constexpr std::size_t TintedRowBytes = 288;  // the band's width in whole 16-byte vectors
constexpr std::uint8_t FirstSeparatorColour = 3;
constexpr std::uint8_t SecondSeparatorColour = 5;

constexpr std::size_t LineCharacters = 24;
constexpr std::int16_t OriginAfterStep = -185;
// Taken as an unsigned word, a line position below this is on the right half of the line;
// a negative one wraps far above it.
constexpr std::uint16_t RightHalfEnd = 1792;
constexpr std::int32_t CharacterHeight = -41;  // above the middle row
constexpr std::int32_t MiddleColumn = 160;
constexpr std::int32_t MiddleRow = 100;
constexpr std::int32_t FirstSkippedColumn = 310;
constexpr std::uint8_t SmallLetterOffset = 128;

}  // namespace

std::int32_t glyphTop(std::uint16_t depth, std::uint8_t height) {
  // The signed division drops the fraction toward zero, the unsigned one rounds down.
  return CharacterHeight * 256 / depth + MiddleRow -
         static_cast<std::int32_t>(std::uint32_t{height} * 256u / (2u * depth));
}

void Scroller::scrollerFrame(std::uint8_t detailLevel) {
  const resources::GlyphMetrics& m = font_.metrics();
  if (!inkedRowsFound_) {
    for (std::uint8_t g = 0; g < m.count; ++g) inkedRows_[g] = findInkedRows(font_, g);
    inkedRowsFound_ = true;
  }
  std::fill(virtualScreen_.begin(), virtualScreen_.end(), std::uint8_t{0});

  std::uint16_t readIndex = scrollState.startIndex;
  std::uint8_t depthIndex = wave_.DepthHead;
  std::int16_t linePosition = scrollState.originX;
  const std::uint32_t scaledWidth = std::uint32_t{m.width} * 256u;

  for (std::size_t k = 1; k <= LineCharacters; ++k) {
    std::uint8_t c = scrollText_[readIndex++];
    if (c == 0) {
      readIndex = 0;
      c = scrollText_[readIndex++];
    }
    if (c >= 0x61) {
      c = static_cast<std::uint8_t>(c - 0x20);
      font_.ColourOffset = SmallLetterOffset;
    } else {
      font_.ColourOffset = 0;
    }
    const auto glyph = static_cast<std::uint8_t>(c - 0x20);
    linePosition = static_cast<std::int16_t>(linePosition + m.width);
    const BlitMode mode = static_cast<std::uint16_t>(linePosition) < RightHalfEnd
                              ? BlitMode::FillEmpty
                              : BlitMode::Overwrite;
    ++depthIndex;
    const std::uint16_t z = wave_.DepthRing[depthIndex];
    // Perspective 256 / z about the middle of the screen, minus the scaled half glyph. The
    // signed division drops the fraction toward zero, the unsigned one rounds down.
    const std::int32_t sx = std::int32_t{linePosition} * 256 / z + MiddleColumn -
                            static_cast<std::int32_t>(scaledWidth / (2u * z));
    if (sx < 0 || sx >= FirstSkippedColumn) continue;
    const std::int32_t sy = glyphTop(z, m.height);
    drawGlyphScaled(font_, virtualScreen_, glyph,
                    static_cast<std::uint16_t>(sy * static_cast<std::int32_t>(RowBytes) + sx), z,
                    mode, inkedRows_[glyph]);
  }

  scrollState.originX = static_cast<std::int16_t>(scrollState.originX - scrollState.speed);
  scrollState.phase = static_cast<std::uint8_t>(scrollState.phase + scrollState.speed);
  if (scrollState.phase >= m.width) {
    scrollState.phase = 0;
    scrollState.originX = OriginAfterStep;
    advanceStartIndex();
  }

  wave_.stepDepthOscillator();

  std::uint8_t* const screen = videoMemory_.data();
  const std::uint8_t* const composed = virtualScreen_.data();
  for (std::size_t row = 0; row < BandRows; ++row) {
    std::memcpy(screen + (BandScreenRow + row) * RowBytes + BandLeft,
                composed + (BandSourceRow + row) * RowBytes + BandLeft, BandWidth);
  }
  std::memset(screen + FirstSeparatorRow * RowBytes + BandLeft, FirstSeparatorColour, BandWidth);
  std::memset(screen + (FirstSeparatorRow + 1) * RowBytes + BandLeft, SecondSeparatorColour,
              BandWidth);
  if (detailLevel == 0) return;

  for (std::size_t i = 0; i < ReflectionRows; ++i) {
    std::uint8_t* to = screen + (ReflectionScreenRow + i) * RowBytes + BandLeft;
    const std::uint8_t* from = composed + (ReflectionSourceRow - 2 * i) * RowBytes + BandLeft;
    if (detailLevel == 3) {
      // Reflected glyph pixels take the palette entry one above their own: a tint of its own.
      // Raised in a row of its own, of whole vectors (it reads on into columns 300 to 307 of
      // the composition), and only the band's 280 bytes go to the screen.
      std::array<std::uint8_t, TintedRowBytes> row;
      std::memcpy(row.data(), from, TintedRowBytes);
      for (std::uint8_t& pixel : row) {
        pixel = static_cast<std::uint8_t>(pixel + (pixel != 0 ? 1 : 0));
      }
      std::memcpy(to, row.data(), BandWidth);
    } else {
      std::memcpy(to, from, BandWidth);
    }
  }
}

void Scroller::advanceStartIndex() {
  ++scrollState.startIndex;
  if (scrollText_[scrollState.startIndex] == 0) scrollState.startIndex = 0;
}

}  // namespace scroller
