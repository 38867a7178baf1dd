#pragma once
// A refresh kept beyond the call that showed it: a platform::Refresh views the display's own
// memory, which the intro has moved on from by the next refresh.

#include <cstdint>
#include <vector>

#include "platform/refresh.hpp"

namespace vga {

struct KeptRefresh {
  std::uint64_t number = 0;
  std::uint8_t mode = platform::TextMode;
  std::vector<std::uint8_t> pixels;
  platform::Palette palette{};

  KeptRefresh() = default;
  explicit KeptRefresh(const platform::Refresh& refresh) { keep(refresh); }

  // Copies `refresh`, reusing the storage kept before.
  void keep(const platform::Refresh& refresh) {
    number = refresh.number;
    mode = refresh.mode;
    pixels.assign(refresh.pixels.begin(), refresh.pixels.end());
    palette = refresh.palette;
  }
  // Nothing kept yet.
  bool empty() const { return pixels.empty(); }
  // Valid while this copy lives and is not changed.
  platform::Refresh view() const { return {number, mode, pixels, palette}; }
};

}  // namespace vga
