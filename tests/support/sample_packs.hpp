#pragma once
// Contents made by hand, for the pack tests, the benchmarks and the fuzzer's seed packs: the
// built-in content with its font carried as its own, and a small content with a shorter font,
// a few lines and a logo and colours of its own.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "resources/content.hpp"
#include "resources/intro_pack.hpp"
#include "resources/resource_block.hpp"
#include "resources/screen_layout.hpp"

namespace testing_support {

inline resources::Content builtinWithOwnFont() {
  resources::Content c = resources::builtinContent();
  c.ownFont = true;
  return c;
}

// Runs of four or more equal pixels (at most 256 each) as escape, value and count - 1; the
// rest as literals. The pixels never hold the escape value.
inline std::vector<std::uint8_t> encodeLogoPixels(const std::vector<std::uint8_t>& pixels) {
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i < pixels.size();) {
    std::size_t length = 1;
    while (i + length < pixels.size() && pixels[i + length] == pixels[i] && length < 256) ++length;
    if (length >= 4) {
      out.insert(out.end(), {0xFE, pixels[i], static_cast<std::uint8_t>(length - 1)});
    } else {
      out.insert(out.end(), pixels.begin() + static_cast<std::ptrdiff_t>(i),
                 pixels.begin() + static_cast<std::ptrdiff_t>(i + length));
    }
    i += length;
  }
  return out;
}

// The logo of smallContent(): an ellipse of diagonal stripes on black.
inline std::vector<std::uint8_t> smallLogoPixels() {
  constexpr int Width = static_cast<int>(resources::LogoWidth);
  constexpr int Height = static_cast<int>(resources::LogoHeight);
  std::vector<std::uint8_t> pixels(resources::LogoPixels, 0);
  for (int y = 0; y < Height; ++y) {
    for (int x = 0; x < Width; ++x) {
      constexpr int Rx = Width / 2;
      constexpr int Ry = Height / 2;
      const int dx = x - Rx;
      const int dy = y - Ry;
      if (dx * dx * Ry * Ry + dy * dy * Rx * Rx > Ry * Ry * Rx * Rx) continue;
      pixels[static_cast<std::size_t>(y * Width + x)] =
          static_cast<std::uint8_t>(146 + (x + y) / 3 % 60);
    }
  }
  return pixels;
}

// A font of 59 glyphs, space to "Z", the texts in three lines shown by four entries, and the
// logo above in greens.
inline resources::Content smallContent() {
  constexpr std::uint8_t Glyphs = 59;
  resources::Content c;
  c.title = "SMALL PACK";
  c.author = "A TESTER";
  c.ownFont = true;
  const std::span<const std::uint8_t> builtin = resources::builtinResourceBlock();
  c.resourceBlock.assign(builtin.begin(), builtin.begin() + 9 + Glyphs * 285);
  c.resourceBlock[8] = Glyphs;
  c.resourceBlock.resize(resources::FontBytes, 0);
  c.resourceBlock.insert(c.resourceBlock.end(), builtin.begin() + resources::PictureOffset,
                         builtin.begin() + resources::PicturePixelDataOffset);
  for (std::size_t e = resources::LogoFirstOwnEntry; e <= resources::LogoLastOwnEntry; ++e) {
    const std::size_t k = e - resources::LogoFirstOwnEntry;
    std::uint8_t* entry = c.resourceBlock.data() + resources::PicturePaletteOffset + e * 3;
    entry[0] = static_cast<std::uint8_t>(k / 4);
    entry[1] = static_cast<std::uint8_t>(63 - k);
    entry[2] = static_cast<std::uint8_t>(k / 2);
  }
  const std::vector<std::uint8_t> data = encodeLogoPixels(smallLogoPixels());
  c.resourceBlock.insert(c.resourceBlock.end(), data.begin(), data.end());

  constexpr std::string_view Scroll =
      "                    HELLO FROM A small PACK, WITH A FONT OF ITS OWN!";
  c.scrollText.assign(Scroll.begin(), Scroll.end());
  c.scrollText.push_back(0);

  auto addLine = [&c](std::uint8_t x,
                      std::initializer_list<std::pair<std::uint8_t, std::string_view>> runs) {
    c.lineOffsets.push_back(static_cast<std::uint32_t>(c.messageLines.size()));
    c.messageLines.push_back(x);
    for (const auto& [offset, text] : runs) {
      c.messageLines.push_back(1);
      c.messageLines.push_back(offset);
      c.messageLines.insert(c.messageLines.end(), text.begin(), text.end());
    }
    c.messageLines.push_back(0);
  };
  addLine(122, {{32, "HELLO"}});
  addLine(70, {{8, "A SMALL PACK"}});
  addLine(107, {{40, "@"}, {48, " BYE "}, {40, "@"}});
  c.messageTable = {0, 1, 2, 1};
  return c;
}

}  // namespace testing_support
