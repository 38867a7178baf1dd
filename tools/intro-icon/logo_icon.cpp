#include "logo_icon.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "picture/refresh_image.hpp"
#include "platform/platform.hpp"
#include "resources/picture.hpp"
#include "resources/screen_layout.hpp"

namespace icon {
namespace {

using resources::LogoHeight;
using resources::LogoWidth;

// Proportions of the icon, as parts of its size. The tile keeps a little room around it, as
// icons of a theme do; its rim shows its edge on a dark panel.
constexpr double TilePadding = 1.0 / 32;
constexpr double CornerRadius = 0.16;
constexpr double RimWidth = 1.0 / 48;
constexpr double LogoMargin = 0.09;
constexpr std::array<std::uint8_t, 3> RimColour = {64, 64, 72};

// Scaling averages light, not sRGB values, so thin bright strokes keep their brightness.
double toLinear(std::uint8_t value) {
  const double c = value / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

std::uint8_t toSrgb(double linear) {
  const double l = std::clamp(linear, 0.0, 1.0);
  const double c = l <= 0.0031308 ? l * 12.92 : 1.055 * std::pow(l, 1 / 2.4) - 0.055;
  return static_cast<std::uint8_t>(std::lround(c * 255));
}

// Linear RGB, three values a pixel.
struct LinearImage {
  std::size_t width = 0;
  std::size_t height = 0;
  std::vector<double> rgb;
};

// One axis of an area-averaging scale: every output pixel is the mean of the source span it
// covers, partial source pixels weighted by the part covered.
LinearImage scaleAxis(const LinearImage& source, std::size_t outLength, bool horizontal) {
  const std::size_t inLength = horizontal ? source.width : source.height;
  const std::size_t across = horizontal ? source.height : source.width;
  LinearImage out;
  out.width = horizontal ? outLength : source.width;
  out.height = horizontal ? source.height : outLength;
  out.rgb.assign(out.width * out.height * 3, 0.0);
  const double step = static_cast<double>(inLength) / static_cast<double>(outLength);
  for (std::size_t o = 0; o < outLength; ++o) {
    const double from = o * step;
    const double to = (o + 1) * step;
    const auto first = static_cast<std::size_t>(from);
    const std::size_t last = std::min(inLength, static_cast<std::size_t>(std::ceil(to)));
    for (std::size_t i = first; i < last; ++i) {
      const double weight =
          (std::min(to, static_cast<double>(i + 1)) - std::max(from, static_cast<double>(i))) /
          step;
      for (std::size_t a = 0; a < across; ++a) {
        const std::size_t in = horizontal ? a * source.width + i : i * source.width + a;
        const std::size_t at = horizontal ? a * out.width + o : o * out.width + a;
        for (std::size_t c = 0; c < 3; ++c) out.rgb[at * 3 + c] += weight * source.rgb[in * 3 + c];
      }
    }
  }
  return out;
}

LinearImage cut(const LogoArt& art, const Box& box) {
  LinearImage image{box.width, box.height, std::vector<double>(box.width * box.height * 3)};
  for (std::size_t y = 0; y < box.height; ++y) {
    for (std::size_t x = 0; x < box.width; ++x) {
      const std::size_t from = ((box.top + y) * art.width + box.left + x) * 3;
      const std::size_t to = (y * box.width + x) * 3;
      for (std::size_t c = 0; c < 3; ++c) image.rgb[to + c] = toLinear(art.rgb[from + c]);
    }
  }
  return image;
}

// Whether (x, y) lies in the square [edge, size - edge) with corners of the given radius.
bool insideRoundedSquare(double x, double y, double size, double edge, double radius) {
  if (x < edge || y < edge || x >= size - edge || y >= size - edge) return false;
  // Distance past the straight part of the edges, towards a corner.
  const double low = edge + radius;
  const double high = size - edge - radius;
  const double dx = x < low ? low - x : (x > high ? x - high : 0.0);
  const double dy = y < low ? low - y : (y > high ? y - high : 0.0);
  return dx * dx + dy * dy <= radius * radius;
}

// The whole number nearest to `length` that leaves the same room on both sides of it in
// `size`, so that it can stand exactly in the middle.
std::size_t centredLength(double length, std::size_t size) {
  const double room = (static_cast<double>(size) - length) / 2;
  const auto side = static_cast<std::size_t>(std::max(0.0, std::round(room)));
  return size - 2 * std::min(side, (size - 1) / 2);
}

// The ink's background colour, in linear light: it fills the tile, so the logo's own background
// disappears in it.
std::array<double, 3> backgroundColour(const LogoArt& art) {
  std::array<double, 3> fill{};
  const auto background = std::find(art.ink.begin(), art.ink.end(), false);
  if (background != art.ink.end()) {
    const std::size_t at = static_cast<std::size_t>(background - art.ink.begin()) * 3;
    for (std::size_t c = 0; c < 3; ++c) fill[c] = toLinear(art.rgb[at + c]);
  }
  return fill;
}

// The logo's ink grown by `fit` and centred in a size x size icon.
struct PlacedLogo {
  LinearImage image;
  std::size_t left = 0, top = 0;

  PlacedLogo(const LogoArt& art, const Box& box, double fit, std::size_t size) {
    const std::size_t width = centredLength(box.width * fit, size);
    const std::size_t height = centredLength(box.height * fit, size);
    image = scaleAxis(scaleAxis(cut(art, box), width, true), height, false);
    left = (size - width) / 2;
    top = (size - height) / 2;
  }

  // Puts the logo's colour at icon pixel (x, y), where it covers it.
  void paint(std::size_t x, std::size_t y, std::array<double, 3>& colour) const {
    if (x < left || x >= left + image.width || y < top || y >= top + image.height) return;
    const std::size_t at = ((y - top) * image.width + (x - left)) * 3;
    for (std::size_t c = 0; c < 3; ++c) colour[c] = image.rgb[at + c];
  }
};

}  // namespace

LogoArt decodeLogo(std::span<const std::uint8_t> block) {
  platform::VideoMemory screen{};
  resources::PanelBuffer panelBackground{};
  resources::drawLogo(block, screen, panelBackground);
  platform::Palette palette{};
  resources::loadPicturePalette(block, palette);
  LogoArt art{LogoWidth, LogoHeight, std::vector<std::uint8_t>(LogoWidth * LogoHeight * 3),
              std::vector<bool>(LogoWidth * LogoHeight)};
  for (std::size_t y = 0; y < LogoHeight; ++y) {
    for (std::size_t x = 0; x < LogoWidth; ++x) {
      // The screen is cleared to entry 0, and the logo's background is entry 0 too.
      const std::uint8_t entry =
          screen[resources::screenOffset(resources::LogoTop + y, resources::LogoLeft + x)];
      const std::size_t at = y * LogoWidth + x;
      art.ink[at] = entry != 0;
      for (std::size_t c = 0; c < 3; ++c) {
        art.rgb[at * 3 + c] = picture::dacToByte(palette[entry * 3 + c]);
      }
    }
  }
  return art;
}

Box inkBox(const LogoArt& art) {
  std::size_t left = art.width, right = 0, top = art.height, bottom = 0;
  for (std::size_t y = 0; y < art.height; ++y) {
    for (std::size_t x = 0; x < art.width; ++x) {
      if (!art.ink[y * art.width + x]) continue;
      left = std::min(left, x);
      right = std::max(right, x + 1);
      top = std::min(top, y);
      bottom = std::max(bottom, y + 1);
    }
  }
  if (left >= right) return {0, 0, art.width, art.height};
  return {left, top, right - left, bottom - top};
}

RgbaImage logoIcon(const LogoArt& art, std::size_t size) {
  const double n = static_cast<double>(size);
  const double edge = std::floor(n * TilePadding);
  const double tile = n - 2 * edge;
  const double radius = tile * CornerRadius;
  const double rim = std::max(1.0, tile * RimWidth);

  const std::array<double, 3> fill = backgroundColour(art);
  std::array<double, 3> rimColour{};
  for (std::size_t c = 0; c < 3; ++c) rimColour[c] = toLinear(RimColour[c]);

  const Box box = inkBox(art);
  const double room = tile - 2 * std::max(1.0, tile * LogoMargin);
  const double fit = std::min(room / box.width, room / box.height);
  const PlacedLogo logo(art, box, fit, size);

  RgbaImage out{size, size, std::vector<std::uint8_t>(size * size * 4)};
  constexpr int Samples = 8;  // per axis, for smooth corners
  for (std::size_t y = 0; y < size; ++y) {
    for (std::size_t x = 0; x < size; ++x) {
      int outer = 0;
      int inner = 0;
      for (int sy = 0; sy < Samples; ++sy) {
        for (int sx = 0; sx < Samples; ++sx) {
          const double px = x + (sx + 0.5) / Samples;
          const double py = y + (sy + 0.5) / Samples;
          outer += insideRoundedSquare(px, py, n, edge, radius);
          inner += insideRoundedSquare(px, py, n, edge + rim, std::max(0.0, radius - rim));
        }
      }
      std::array<double, 3> colour = fill;
      if (outer > inner) {
        const double rimPart = static_cast<double>(outer - inner) / outer;
        for (std::size_t c = 0; c < 3; ++c) {
          colour[c] = rimPart * rimColour[c] + (1 - rimPart) * fill[c];
        }
      }
      logo.paint(x, y, colour);
      std::uint8_t* pixel = &out.rgba[(y * size + x) * 4];
      for (std::size_t c = 0; c < 3; ++c) pixel[c] = toSrgb(colour[c]);
      pixel[3] =
          static_cast<std::uint8_t>((outer * 255 + Samples * Samples / 2) / (Samples * Samples));
    }
  }
  return out;
}

RgbaImage maskableIcon(const LogoArt& art, std::size_t size) {
  const double n = static_cast<double>(size);
  const std::array<double, 3> fill = backgroundColour(art);
  // The logo's box with its corners on a circle a little inside the safe zone's, so that no
  // mask's edge comes near the ink.
  constexpr double LogoDiameter = MaskableSafeDiameter * 0.94;
  const Box box = inkBox(art);
  const double diagonal =
      std::hypot(static_cast<double>(box.width), static_cast<double>(box.height));
  const double fit = n * LogoDiameter / diagonal;
  const PlacedLogo logo(art, box, fit, size);

  RgbaImage out{size, size, std::vector<std::uint8_t>(size * size * 4)};
  for (std::size_t y = 0; y < size; ++y) {
    for (std::size_t x = 0; x < size; ++x) {
      std::array<double, 3> colour = fill;
      logo.paint(x, y, colour);
      std::uint8_t* pixel = &out.rgba[(y * size + x) * 4];
      for (std::size_t c = 0; c < 3; ++c) pixel[c] = toSrgb(colour[c]);
      pixel[3] = 255;
    }
  }
  return out;
}

}  // namespace icon
