#pragma once
// A refresh as indices into its own palette, for outputs that keep the palette (GIF): the
// 256-colour mode as it stands, the text mode drawn at 720 x 400 with its colours' entries.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/image_scale.hpp"
#include "platform/refresh.hpp"

namespace record {

struct IndexedImage {
  platform::ImageSize size;
  std::vector<std::uint8_t> pixels;  // width * height entries, row by row
};

// Reuses out's storage.
void indexRefresh(const platform::Refresh& refresh, IndexedImage& out);

}  // namespace record
