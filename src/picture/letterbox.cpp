/*
 * Integer arithmetic that places a 4:3 area inside given bounds: fitFourByThree finds it, and the
 * other functions centre it, trim it to whole columns or fall back on it.
 */
#include "picture/letterbox.hpp"

#include <algorithm>

namespace picture {
namespace {

int upscaleFactor(int target, int source, int limit) {
  if (source <= 0) return 1;
  // Rounds up: 1280 over 720 gives 2. The inner max keeps the clamp's bounds ordered when the
  // source exceeds the limit.
  const int wanted = (target + source - 1) / source;
  return std::clamp(wanted, 1, std::max(1, limit / source));
}

}  // namespace

Size fitFourByThree(Size bounds) {
  if (bounds.width <= 0 || bounds.height <= 0) return {};
  // 64-bit products: a desktop may be wider than 2^31 / 3 pixels only in theory, but the
  // comparison must not overflow for any int.
  const std::int64_t w = bounds.width;
  const std::int64_t h = bounds.height;
  // Wide bounds are limited by height: 1920 x 1080 compares 5760 with 4320 and gives 1440 x 1080.
  if (w * 3 >= h * 4) return {static_cast<int>(fourByThreeWidth(h)), bounds.height};
  return {bounds.width, static_cast<int>(fourByThreeHeight(w))};
}

Size sharpFourByThree(Size bounds, int columns) {
  if (columns <= 0) return fitFourByThree(bounds);
  // With 320 columns, a fitted width of 1440 rounds down to 4 * 320 = 1280, so the height is 960.
  const int width = std::max(1, fitFourByThree(bounds).width / columns) * columns;
  return {width, static_cast<int>(fourByThreeHeight(width))};
}

Letterbox letterbox(Size output, Size source, Size limit) {
  Letterbox result;
  const Size area = fitFourByThree(output);
  result.picture = {(output.width - area.width) / 2, (output.height - area.height) / 2, area.width,
                    area.height};
  result.upscaled = {source.width * upscaleFactor(area.width, source.width, limit.width),
                     source.height * upscaleFactor(area.height, source.height, limit.height)};
  return result;
}

Size defaultWindowSize(Size desktop) {
  constexpr Size preferred{1280, 960};
  if (desktop.width >= preferred.width && desktop.height >= preferred.height) return preferred;
  return fitFourByThree(desktop);
}

}  // namespace picture
