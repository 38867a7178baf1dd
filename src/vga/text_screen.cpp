/*
 * Keeps a grid of character and attribute pairs with a cursor, and computes a 64-colour palette.
 * Writing stores at the cursor and leaves moving down or scrolling to newLine. Both rely on the
 * cursor staying inside the grid.
 */
#include "vga/text_screen.hpp"

#include <algorithm>

namespace vga {

void TextScreen::clear() {
  for (std::size_t i = 0; i < cells_.size(); i += 2) {
    cells_[i] = ' ';
    cells_[i + 1] = DefaultTextAttribute;
  }
  cursorRow_ = 0;
  cursorColumn_ = 0;
}

void TextScreen::newLine() {
  // The column is kept: only '\r' or a full row resets it.
  if (cursorRow_ + 1 < TextRows) {
    ++cursorRow_;
    return;
  }
  constexpr std::size_t rowBytes = TextColumns * 2;
  std::copy(cells_.begin() + rowBytes, cells_.end(), cells_.begin());
  for (std::size_t i = cells_.size() - rowBytes; i < cells_.size(); i += 2) {
    cells_[i] = ' ';
    cells_[i + 1] = DefaultTextAttribute;
  }
}

void TextScreen::write(std::string_view text) {
  for (char ch : text) {
    const auto c = static_cast<std::uint8_t>(ch);
    switch (c) {
      case '\r':
        cursorColumn_ = 0;
        break;
      case '\n':
        newLine();
        break;
      case '\b':
        if (cursorColumn_ > 0) --cursorColumn_;
        break;
      default:
        // The attribute byte beside the character stays as it was.
        cells_[(cursorRow_ * TextColumns + cursorColumn_) * 2] = c;
        // Wraps at once, so filling the bottom row's last cell already scrolls.
        if (++cursorColumn_ == TextColumns) {
          cursorColumn_ = 0;
          newLine();
        }
        break;
    }
  }
}

platform::Palette standardTextPalette() {
  // EGA colour number bits: 0 blue, 1 green, 2 red at 2/3; 3 blue, 4 green, 5 red at 1/3.
  platform::Palette palette{};
  for (std::size_t entry = 0; entry < 64; ++entry) {
    for (std::size_t channel = 0; channel < 3; ++channel) {
      const std::size_t high = 2 - channel;  // red is bit 2, blue bit 0
      // Entry 20 (bits 2 and 4) gives red 42, green 21, blue 0; both bits together reach 63.
      const int value = ((entry >> high) & 1U) * 42 + ((entry >> (high + 3)) & 1U) * 21;
      palette[entry * 3 + channel] = static_cast<std::uint8_t>(value);
    }
  }
  return palette;
}

}  // namespace vga
