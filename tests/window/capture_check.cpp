/*
 * Decodes an xwd dump into packed RGB rows and judges the result in one of two ways: by sampling
 * it against the intro's 320 x 200 layout, or by comparing it pixel by pixel with a given picture.
 * The layout check reaches the window through screenPixel, which maps a screen position into the
 * letterboxed picture area, and tests the colours found there with tolerances. Both checks collect
 * messages instead of stopping at the first fault, except where the sizes make further comparison
 * meaningless. They index the pixel data directly, so an Image must hold width * height * 3 bytes,
 * as readXwd makes it.
 */
#include "capture_check.hpp"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <sstream>

#include "picture/colour.hpp"
#include "picture/letterbox.hpp"
#include "resources/screen_layout.hpp"

namespace capture {
namespace {

// The caller must make sure that offset + 3 lies within the bytes. readXwd does so with its size
// test, since the last field it reads ends at byte 79.
std::uint32_t bigEndian32(std::span<const std::uint8_t> bytes, std::size_t offset) {
  return (std::uint32_t{bytes[offset]} << 24) | (std::uint32_t{bytes[offset + 1]} << 16) |
         (std::uint32_t{bytes[offset + 2]} << 8) | std::uint32_t{bytes[offset + 3]};
}

// Moves the masked field down to bit 0 and stretches it to 0..255. With mask 0xF800 and pixel
// 0x8000 the value is 16 and the top 31, which gives 16 * 255 / 31 = 131; a field of eight bits
// comes out unchanged.
std::uint8_t channel(std::uint32_t pixel, std::uint32_t mask) {
  // An empty mask has no lowest set bit to shift to, and its top of 0 would be a divisor below.
  if (mask == 0) return 0;
  const std::uint32_t value = (pixel & mask) >> std::countr_zero(mask);
  const std::uint32_t top = mask >> std::countr_zero(mask);
  return static_cast<std::uint8_t>(value * 255 / top);
}

using Colour = std::array<std::uint8_t, 3>;

// Palette entries 3 and 5 of the picture, (0, 40, 60) and (0, 16, 48) in the DAC's six bits.
constexpr Colour UpperSeparator = {picture::dacToByte(0), picture::dacToByte(40),
                                   picture::dacToByte(60)};
constexpr Colour LowerSeparator = {picture::dacToByte(0), picture::dacToByte(16),
                                   picture::dacToByte(48)};

// The colour itself, or the same colour dimmed: a machine too slow for 70 refreshes a second
// may still be fading in when the window is captured.
bool shadeOf(const Colour& seen, const Colour& colour) {
  // Blue sets the brightness ratio, so the reference colour needs a blue above zero; it is the
  // strongest channel of both separators.
  const double k = static_cast<double>(seen[2]) / colour[2];
  // The lower limit keeps black out: with k = 0 every expected channel would be 0 and black would
  // match any colour.
  if (k < 0.3 || k > 1.1) return false;
  for (std::size_t i = 0; i < 3; ++i) {
    // Against (0, 100, 200), a seen (0, 60, 100) has k = 0.5 and an expected green of 50; the
    // difference of 10 is within the tolerance.
    if (std::abs(seen[i] - k * colour[i]) > 16) return false;
  }
  return true;
}

// Bright enough, red over green over blue: the logo's ramp, not its red-blue exchange that
// the colour swing moves towards.
bool isOrange(const Colour& c) {
  const int r = c[0];
  const int g = c[1];
  const int b = c[2];
  // (200, 100, 40) passes. (200, 200, 0) is too yellow, as 2000 exceeds 1800, and (200, 20, 0) too
  // red, as green is below 200 / 5 = 40.
  return r >= 96 && g >= r / 5 && g * 10 <= r * 9 && b * 4 <= g * 3;
}

bool inPanel(int y) {
  return resources::inPanelRows(static_cast<std::size_t>(y));
}

}  // namespace

std::optional<Image> readXwd(std::span<const std::uint8_t> bytes, std::string& error) {
  if (bytes.size() < 100) {
    error = "xwd: shorter than its header";
    return std::nullopt;
  }
  // The header's fields are read as big-endian whatever byteOrder says; that field governs the
  // pixel data alone.
  const std::uint32_t headerSize = bigEndian32(bytes, 0);
  const std::uint32_t version = bigEndian32(bytes, 4);
  const std::uint32_t format = bigEndian32(bytes, 8);
  const std::uint32_t width = bigEndian32(bytes, 16);
  const std::uint32_t height = bigEndian32(bytes, 20);
  const std::uint32_t byteOrder = bigEndian32(bytes, 28);
  const std::uint32_t bitsPerPixel = bigEndian32(bytes, 44);
  const std::uint32_t bytesPerLine = bigEndian32(bytes, 48);
  const std::uint32_t masks[3] = {bigEndian32(bytes, 56), bigEndian32(bytes, 60),
                                  bigEndian32(bytes, 64)};
  const std::uint32_t colours = bigEndian32(bytes, 76);
  if (version != 7 || format != 2 || (bitsPerPixel != 24 && bitsPerPixel != 32)) {
    error = "xwd: not a true-colour ZPixmap dump";
    return std::nullopt;
  }
  const std::uint64_t pixelBytes = bitsPerPixel / 8;
  // The pixels follow the header and a colour map of 12 bytes an entry: a header of 100 bytes and
  // 256 entries put them at 100 + 3072 = 3172. The sum is taken in 64 bits because both fields
  // come from the file and could wrap in 32.
  const std::uint64_t start = std::uint64_t{headerSize} + std::uint64_t{colours} * 12;
  // Lines may be longer than their pixels, because of padding, but not shorter. The limit of 16384
  // a side also keeps the casts to int and the size of the RGB buffer in range.
  if (width == 0 || height == 0 || width > 16384 || height > 16384 ||
      bytesPerLine < width * pixelBytes ||
      start + std::uint64_t{bytesPerLine} * height > bytes.size()) {
    error = "xwd: the pixels do not fit the file";
    return std::nullopt;
  }
  Image image;
  image.width = static_cast<int>(width);
  image.height = static_cast<int>(height);
  image.rgb.resize(std::size_t{width} * height * 3);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      const std::size_t at = start + std::size_t{y} * bytesPerLine + x * pixelBytes;
      std::uint32_t pixel = 0;
      for (std::size_t i = 0; i < pixelBytes; ++i) {
        // Order 0 puts the first byte lowest: 11 22 33 (hex) becomes 0x332211, and with any other
        // order 0x112233.
        const std::size_t shift = byteOrder == 0 ? i : pixelBytes - 1 - i;
        pixel |= std::uint32_t{bytes[at + i]} << (8 * shift);
      }
      std::uint8_t* out = &image.rgb[(std::size_t{y} * width + x) * 3];
      for (std::size_t c = 0; c < 3; ++c) out[c] = channel(pixel, masks[c]);
    }
  }
  return image;
}

std::array<std::uint8_t, 3> screenPixel(const Image& image, int x, int y) {
  const picture::Letterbox box =
      picture::letterbox({image.width, image.height}, {320, 200}, {16384, 16384});
  // The centre of column x is (2x + 1) / 640 of the picture's width. In a picture 960 wide, column
  // 0 covers offsets 0 to 2 and is read at 1, and column 319 is read at 958. For x in 0..319 and y
  // in 0..199 the result stays inside the picture.
  const int wx = box.picture.x + (2 * x + 1) * box.picture.width / 640;
  const int wy = box.picture.y + (2 * y + 1) * box.picture.height / 400;
  const std::uint8_t* p = &image.rgb[(static_cast<std::size_t>(wy) * image.width + wx) * 3];
  return {p[0], p[1], p[2]};
}

std::vector<std::string> checkIntroPicture(const Image& image) {
  std::vector<std::string> failures;
  const picture::Letterbox box =
      picture::letterbox({image.width, image.height}, {320, 200}, {16384, 16384});
  // In a smaller picture several screen pixels would share one window pixel, so single rows could
  // not be told apart.
  if (box.picture.width < 320 || box.picture.height < 200) {
    failures.push_back("the window is smaller than the screen it shows");
    return failures;
  }

  // Outside the 4:3 area the window is black.
  std::size_t litBars = 0;
  for (int y = 0; y < image.height; y += 4) {
    for (int x = 0; x < image.width; x += 4) {
      const bool inside = x >= box.picture.x && x < box.picture.x + box.picture.width &&
                          y >= box.picture.y && y < box.picture.y + box.picture.height;
      const std::uint8_t* p = &image.rgb[(static_cast<std::size_t>(y) * image.width + x) * 3];
      if (!inside && (p[0] | p[1] | p[2]) > 8) ++litBars;
    }
  }
  if (litBars > 0) {
    failures.push_back("the letterbox bars are not black (" + std::to_string(litBars) +
                       " lit samples)");
  }

  // The panel rows lie across the whole width, over the logo; they are left out.
  std::size_t logoOrange = 0;
  std::size_t logoPixels = 0;
  std::size_t strayOrange = 0;
  for (int y = 0; y < 165; ++y) {
    if (inPanel(y)) continue;
    for (int x = 0; x < 320; ++x) {
      const bool logo =
          resources::inLogoArea(static_cast<std::size_t>(y), static_cast<std::size_t>(x));
      const bool orange = isOrange(screenPixel(image, x, y));
      if (logo) {
        ++logoPixels;
        logoOrange += orange;
      } else {
        strayOrange += orange;
      }
    }
  }
  // One in twenty in whole numbers: 4000 logo pixels need at least 200 orange ones.
  if (logoOrange * 20 < logoPixels) {
    failures.push_back("the logo area has " + std::to_string(logoOrange) + " orange pixels of " +
                       std::to_string(logoPixels) + ", fewer than one in twenty");
  }
  if (strayOrange > 50) {
    failures.push_back(std::to_string(strayOrange) + " orange pixels outside the logo area");
  }

  struct Separator {
    int row;
    Colour colour;
  };
  for (const Separator& line : {Separator{186, UpperSeparator}, Separator{187, LowerSeparator}}) {
    int matching = 0;
    // These are 280 columns, of which 280 * 9 / 10 = 252 must match below.
    for (int x = 20; x <= 299; ++x)
      matching += shadeOf(screenPixel(image, x, line.row), line.colour);
    int outside = 0;
    // Samples beside the line show that it ends where it should; a line drawn across the whole
    // width would match here too. Columns 19 and 300, next to its ends, are not judged.
    for (int x : {0, 10, 18, 301, 310, 319}) {
      outside += shadeOf(screenPixel(image, x, line.row), line.colour);
    }
    if (matching < 280 * 9 / 10 || outside > 0) {
      const Colour seen = screenPixel(image, 160, line.row);
      std::ostringstream text;
      text << "separator row " << line.row << ": " << matching << " of columns 20 to 299 and "
           << outside << " columns beside them in (" << int{line.colour[0]} << ", "
           << int{line.colour[1]} << ", " << int{line.colour[2]} << "); column 160 shows ("
           << int{seen[0]} << ", " << int{seen[1]} << ", " << int{seen[2]} << ")";
      failures.push_back(text.str());
    }
  }
  return failures;
}

std::vector<std::string> compareWithPicture(const Image& capture, const Image& picture, int x,
                                            int y) {
  std::vector<std::string> failures;
  // The loop below visits the capture's pixels, so the part of a picture hanging over the edge
  // would go uncompared.
  if (x < 0 || y < 0 || x + picture.width > capture.width || y + picture.height > capture.height) {
    std::ostringstream text;
    text << "a picture of " << picture.width << " x " << picture.height << " at (" << x << ", " << y
         << ") does not fit in the capture's " << capture.width << " x " << capture.height;
    failures.push_back(text.str());
    return failures;
  }
  std::size_t differing = 0;
  std::size_t litBars = 0;
  std::string firstDifference;
  std::string firstLit;
  const auto describe = [](int px, int py, const std::uint8_t* rgb) {
    std::ostringstream text;
    text << "(" << px << ", " << py << ") shows (" << int{rgb[0]} << ", " << int{rgb[1]} << ", "
         << int{rgb[2]} << ")";
    return text.str();
  };
  for (int cy = 0; cy < capture.height; ++cy) {
    for (int cx = 0; cx < capture.width; ++cx) {
      const std::uint8_t* seen =
          &capture.rgb[(static_cast<std::size_t>(cy) * capture.width + cx) * 3];
      const bool inside = cx >= x && cx < x + picture.width && cy >= y && cy < y + picture.height;
      if (!inside) {
        // Unlike the sampled check, this one accepts nothing but exact black. The counter is only
        // raised for a lit pixel, so the description is made once, for the first in row order.
        if ((seen[0] | seen[1] | seen[2]) != 0 && litBars++ == 0) {
          firstLit = describe(cx, cy, seen);
        }
        continue;
      }
      // With the picture at (40, 30), capture pixel (42, 31) is held against picture pixel (2, 1).
      const std::uint8_t* wanted =
          &picture.rgb[(static_cast<std::size_t>(cy - y) * picture.width + (cx - x)) * 3];
      if (std::equal(seen, seen + 3, wanted)) continue;
      if (differing++ == 0) {
        firstDifference = describe(cx, cy, seen) + " where the picture has (" +
                          std::to_string(wanted[0]) + ", " + std::to_string(wanted[1]) + ", " +
                          std::to_string(wanted[2]) + ")";
      }
    }
  }
  if (differing > 0) {
    failures.push_back(std::to_string(differing) + " pixels differ from the picture; first " +
                       firstDifference);
  }
  if (litBars > 0) {
    failures.push_back(std::to_string(litBars) + " pixels of the bars are not black; first " +
                       firstLit);
  }
  return failures;
}

}  // namespace capture
