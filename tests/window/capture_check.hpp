#pragma once
// Checks a capture of the intro's window: that the logo and the scroller's separator lines
// show where the 320 x 200 screen puts them, inside the 4:3 picture area, or that it shows a
// given picture pixel for pixel.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace capture {

struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;  // row by row, 3 bytes a pixel
};

// An X window dump as xwd writes it (ZPixmap, true colour, 24 or 32 bits a pixel).
std::optional<Image> readXwd(std::span<const std::uint8_t> bytes, std::string& error);

// What the window shows of screen pixel (x, y): the colour at the centre of its area.
std::array<std::uint8_t, 3> screenPixel(const Image& image, int x, int y);

// Descriptions of what is wrong with a capture taken after the logo has faded in; empty
// when it looks right.
std::vector<std::string> checkIntroPicture(const Image& image);

// Descriptions of how a capture differs from `picture` placed at (x, y) between black bars;
// empty when every pixel is the same.
std::vector<std::string> compareWithPicture(const Image& capture, const Image& picture, int x,
                                            int y);

}  // namespace capture
