#pragma once

#include <cstdint>
#include <span>

#include "platform.hpp"

namespace platform {

// What one display refresh shows.
struct Refresh {
  std::uint64_t number;  // counted from 1
  std::uint8_t mode;     // GraphicsMode or TextMode
  // GraphicsMode: VideoMemory offsets 0 to 63,999. TextMode: the 4,000 bytes of cells.
  std::span<const std::uint8_t> pixels;
  const Palette& palette;
};

}  // namespace platform
