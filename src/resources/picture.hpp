#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "platform/platform.hpp"
#include "resources/resource_block.hpp"

namespace resources {

// `PanelBackground`, `PanelText` and `PanelCompose`: a screen row's bytes a row, 60 rows.
inline constexpr std::size_t PanelRowBytes = platform::ScreenWidth;
inline constexpr std::size_t PanelBufferBytes = 60 * PanelRowBytes;
using PanelBuffer = std::array<std::uint8_t, PanelBufferBytes>;

// Copies the picture's 768 palette bytes into basePalette.
void loadPicturePalette(std::span<const std::uint8_t> block, platform::Palette& basePalette);

// Decodes the logo into its area of the screen, then saves the rows under the panel into the
// start of panelBackground (resources/screen_layout.hpp).
void drawLogo(std::span<const std::uint8_t> block, platform::VideoMemory& videoMemory,
              PanelBuffer& panelBackground);

}  // namespace resources
