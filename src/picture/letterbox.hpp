#pragma once
// Where a picture of the VGA goes in a window: the monitor's 4:3 shape whatever the mode's
// pixel count, letterboxed in black, and the integer upscale that keeps its pixels sharp.

#include <cstdint>

namespace picture {

struct Size {
  int width = 0;
  int height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

struct Letterbox {
  // The 4:3 area, centred in the output.
  Rect picture;
  // The source upscaled with nearest-neighbour by a whole factor on each axis: the smallest
  // one that reaches the picture's size, so the smooth stretch that follows only shrinks
  // (at most limit on either axis).
  Size upscaled;
  friend bool operator==(const Letterbox&, const Letterbox&) = default;
};

// The height of a 4:3 picture `width` pixels wide, and the width of one `height` high, rounded
// down: the one rule for the shape of the VGA's monitor, whatever the mode's pixel count.
constexpr std::int64_t fourByThreeHeight(std::int64_t width) {
  return width * 3 / 4;
}
constexpr std::int64_t fourByThreeWidth(std::int64_t height) {
  return height * 4 / 3;
}

// The largest 4:3 size that fits in `bounds`.
Size fitFourByThree(Size bounds);

// The largest 4:3 size in `bounds` whose width is a whole multiple of `columns` (at least one),
// so that every one of a picture's columns is equally wide on a screen that cannot smooth.
Size sharpFourByThree(Size bounds, int columns);

Letterbox letterbox(Size output, Size source, Size limit);

// 1280 x 960, or the largest 4:3 size that fits the desktop when that is smaller.
Size defaultWindowSize(Size desktop);

}  // namespace picture
