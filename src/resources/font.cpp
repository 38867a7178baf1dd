/*
 * Reads glyph width, height and count from the block's header; `glyph` offsets need their product.
 */
#include "resources/font.hpp"

namespace resources {

void Font::readFontHeader() {
  metrics_.width = block_[FontHeaderOffset + 6];
  metrics_.height = block_[FontHeaderOffset + 7];
  metrics_.size = static_cast<std::uint16_t>(metrics_.width * metrics_.height);
  metrics_.count = block_[FontHeaderOffset + 8];
}

}  // namespace resources
