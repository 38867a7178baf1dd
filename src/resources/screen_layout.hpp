#pragma once
// Where the intro's pictures lie on the 256-colour screen: the logo, and the message panel over
// it. The decoder, the panel, the pack's checks, the packers and the tools all read them here;
// headers only, so that the asset packer, built before the resources, reads them too.

#include <cstddef>

#include "platform/platform.hpp"

namespace resources {

// The logo picture's size, and where drawLogo puts its top-left pixel: rows 40 to 144,
// columns 35 to 284.
inline constexpr std::size_t LogoWidth = 250;
inline constexpr std::size_t LogoHeight = 105;
inline constexpr std::size_t LogoPixels = LogoWidth * LogoHeight;
inline constexpr std::size_t LogoTop = 40;
inline constexpr std::size_t LogoLeft = 35;

// The message panel is drawn over screen rows 64 to 82, the full width of the screen.
inline constexpr std::size_t PanelTop = 64;
inline constexpr std::size_t PanelRows = 19;
inline constexpr std::size_t PanelWidth = platform::ScreenWidth;
// drawLogo saves screen rows 64 to 101 as the panel's background.
inline constexpr std::size_t PanelSavedRows = 38;

// Byte `column` of screen row `row` in VideoMemory.
constexpr std::size_t screenOffset(std::size_t row, std::size_t column) {
  return row * platform::ScreenWidth + column;
}

constexpr bool inLogoArea(std::size_t row, std::size_t column) {
  return row >= LogoTop && row < LogoTop + LogoHeight && column >= LogoLeft &&
         column < LogoLeft + LogoWidth;
}

constexpr bool inPanelRows(std::size_t row) {
  return row >= PanelTop && row < PanelTop + PanelRows;
}

static_assert(LogoLeft + LogoWidth <= platform::ScreenWidth);
static_assert(LogoTop + LogoHeight <= platform::ScreenHeight);
static_assert(PanelTop >= LogoTop && PanelTop + PanelSavedRows <= LogoTop + LogoHeight,
              "the panel's background is part of the logo's rows");

}  // namespace resources
