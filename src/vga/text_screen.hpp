#pragma once
// The 80 x 25 text mode as the console writes to it: (character, attribute) cells and a
// cursor that wraps at the right edge and scrolls at the bottom.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/platform.hpp"

namespace vga {

inline constexpr std::size_t TextColumns = 80;
inline constexpr std::size_t TextRows = 25;
inline constexpr std::size_t TextCellBytes = TextColumns * TextRows * 2;
inline constexpr std::uint8_t DefaultTextAttribute = 0x07;

class TextScreen {
 public:
  TextScreen() { clear(); }

  // Spaces in light grey on black, cursor at the top left.
  void clear();
  // Writes text as the console does: CR to column 0, LF one row down, BS one column back.
  void write(std::string_view text);

  std::uint8_t character(std::size_t row, std::size_t column) const {
    return cells_[(row * TextColumns + column) * 2];
  }
  std::uint8_t attribute(std::size_t row, std::size_t column) const {
    return cells_[(row * TextColumns + column) * 2 + 1];
  }
  // Row by row, (character, attribute) per cell: the layout of text-mode memory.
  const std::array<std::uint8_t, TextCellBytes>& cells() const { return cells_; }
  std::size_t cursorRow() const { return cursorRow_; }
  std::size_t cursorColumn() const { return cursorColumn_; }

 private:
  void newLine();

  std::array<std::uint8_t, TextCellBytes> cells_{};
  std::size_t cursorRow_ = 0;
  std::size_t cursorColumn_ = 0;
};

// The DAC contents the text mode starts with: the 64 EGA colours in entries 0 to 63.
platform::Palette standardTextPalette();

// Palette entry of each of the 16 text attribute colours.
inline constexpr std::array<std::uint8_t, 16> TextColourEntries = {0,  1,  2,  3,  4,  5,  20, 7,
                                                                   56, 57, 58, 59, 60, 61, 62, 63};

}  // namespace vga
