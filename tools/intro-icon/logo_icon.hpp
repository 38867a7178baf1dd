#pragma once
// The program's icon, drawn from the built-in logo: the logo on a dark rounded tile, as it
// stands on the intro's black screen.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace icon {

// 8-bit sRGB with straight (not premultiplied) alpha, row by row.
struct RgbaImage {
  std::size_t width = 0;
  std::size_t height = 0;
  std::vector<std::uint8_t> rgba;
};

// The logo as the resource block's decoder draws it, in its palette's colours.
struct LogoArt {
  std::size_t width = 0;
  std::size_t height = 0;
  std::vector<std::uint8_t> rgb;
  std::vector<bool> ink;  // true where the logo is drawn, false on its background
};

struct Box {
  std::size_t left = 0;
  std::size_t top = 0;
  std::size_t width = 0;
  std::size_t height = 0;
};

LogoArt decodeLogo(std::span<const std::uint8_t> block);

// The smallest box around the ink.
Box inkBox(const LogoArt& art);

// A size x size icon.
RgbaImage logoIcon(const LogoArt& art, std::size_t size);

// The fraction of a maskable icon's size that the platform's mask always keeps: the diameter of
// the circle in its middle (the web app manifest's safe zone).
inline constexpr double MaskableSafeDiameter = 0.8;

// A size x size maskable icon, for platforms that cut an app's icon to a shape of their own: the
// tile's colour to every edge, opaque, and the logo within the safe zone's circle.
RgbaImage maskableIcon(const LogoArt& art, std::size_t size);

}  // namespace icon
