#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "platform/platform.hpp"
#include "resources/resource_block.hpp"

namespace resources {

inline constexpr std::size_t PanelBufferBytes = 19200;
// `PanelBackground`, `PanelText` and `PanelCompose`: 320 bytes a row.
using PanelBuffer = std::array<std::uint8_t, PanelBufferBytes>;

// Copies the picture's 768 palette bytes into basePalette.
void loadPicturePalette(std::span<const std::uint8_t> block, platform::Palette& basePalette);

// Decodes the logo into rows 40 to 144, columns 35 to 284, then saves screen rows 64 to 101
// into the first 12,160 bytes of panelBackground.
void drawLogo(std::span<const std::uint8_t> block, platform::VideoMemory& videoMemory,
              PanelBuffer& panelBackground);

}  // namespace resources
