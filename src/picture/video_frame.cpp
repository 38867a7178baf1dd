#include "picture/video_frame.hpp"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "picture/image_scale.hpp"

namespace picture {
namespace {

// BT.709 weights scaled to the studio range, in 1/65,536: Y' = 16 + 219/255 (Kr R + Kg G + Kb B),
// Cb = 128 + 224/255 (B - Y) / (2 (1 - Kb)), Cr = 128 + 224/255 (R - Y) / (2 (1 - Kr)).
constexpr double Kr = 0.2126;
constexpr double Kb = 0.0722;
constexpr double Kg = 1 - Kr - Kb;
constexpr std::int32_t fixed(double v) {
  return static_cast<std::int32_t>(v * 65536 + (v < 0 ? -0.5 : 0.5));
}
constexpr std::int32_t YR = fixed(219.0 / 255 * Kr);
constexpr std::int32_t YG = fixed(219.0 / 255 * Kg);
constexpr std::int32_t YB = fixed(219.0 / 255 * Kb);
constexpr std::int32_t UR = fixed(-224.0 / 255 * Kr / (2 * (1 - Kb)));
constexpr std::int32_t UG = fixed(-224.0 / 255 * Kg / (2 * (1 - Kb)));
constexpr std::int32_t UB = fixed(224.0 / 255 / 2);
constexpr std::int32_t VR = fixed(224.0 / 255 / 2);
constexpr std::int32_t VG = fixed(-224.0 / 255 * Kg / (2 * (1 - Kr)));
constexpr std::int32_t VB = fixed(-224.0 / 255 * Kb / (2 * (1 - Kr)));
constexpr std::int32_t Half = 1 << 15;
constexpr std::int32_t Quarter = 1 << 17;

std::uint8_t luma(const std::uint8_t* p) {
  return static_cast<std::uint8_t>(16 + ((YR * p[0] + YG * p[1] + YB * p[2] + Half) >> 16));
}

// From four times the mean colour of a 2 x 2 block; the weights' scale takes the four out.
std::uint8_t blueDifference(const std::int32_t* sum) {
  return static_cast<std::uint8_t>(128 +
                                   ((UR * sum[0] + UG * sum[1] + UB * sum[2] + Quarter) >> 18));
}
std::uint8_t redDifference(const std::int32_t* sum) {
  return static_cast<std::uint8_t>(128 +
                                   ((VR * sum[0] + VG * sum[1] + VB * sum[2] + Quarter) >> 18));
}

}  // namespace

void toVideoFrame(const RgbImage& image, std::vector<std::uint8_t>& out) {
  const std::size_t width = image.width;
  const std::size_t height = image.height;
  const std::size_t chromaWidth = width / 2;
  const std::size_t chromaSize = chromaWidth * (height / 2);
  out.resize(width * height + 2 * chromaSize);
  std::uint8_t* y = out.data();
  std::uint8_t* cb = y + width * height;
  std::uint8_t* cr = cb + chromaSize;
  const std::uint8_t* rgb = image.rgb.data();
  for (std::size_t i = 0; i < width * height; ++i) y[i] = luma(rgb + i * 3);
  for (std::size_t row = 0; row + 1 < height; row += 2) {
    const std::uint8_t* top = rgb + row * width * 3;
    const std::uint8_t* bottom = top + width * 3;
    for (std::size_t x = 0; x < chromaWidth; ++x) {
      std::int32_t sum[3];
      for (std::size_t c = 0; c < 3; ++c) {
        sum[c] = top[x * 6 + c] + top[x * 6 + 3 + c] + bottom[x * 6 + c] + bottom[x * 6 + 3 + c];
      }
      cb[x] = blueDifference(sum);
      cr[x] = redDifference(sum);
    }
    cb += chromaWidth;
    cr += chromaWidth;
  }
}

void sharpVideoFrame(const RgbImage& source, ImageSize size, std::vector<std::uint8_t>& out) {
  const std::vector<SharpTap> columns = sharpTaps(source.width, size.width);
  const bool seamsAcross = std::any_of(columns.begin(), columns.end(),
                                       [](const SharpTap& tap) { return tap.weight != 0; });
  if (seamsAcross || source.width == 0 || source.height == 0 || size.width < 2 || size.height < 2) {
    RgbImage grown;
    scaleSharp(source, size, grown);
    toVideoFrame(grown, out);
    return;
  }
  // Every output pixel is a copy of one pixel of its row stretched down, so the conversion of
  // that narrow row, pixel by pixel, is the conversion of the grown one.
  const std::size_t width = size.width;
  const std::size_t height = size.height;
  const std::size_t narrow = source.width;
  const std::size_t chromaWidth = width / 2;
  const std::size_t chromaSize = chromaWidth * (height / 2);
  out.resize(width * height + 2 * chromaSize);
  std::uint8_t* yPlane = out.data();
  std::uint8_t* cbPlane = yPlane + width * height;
  std::uint8_t* crPlane = cbPlane + chromaSize;
  const std::vector<SharpTap> rows = sharpTaps(source.height, height);

  std::vector<std::uint8_t> blended(2 * narrow * 3);
  std::vector<std::uint8_t> lumas(narrow);
  std::vector<std::int32_t> sums(narrow * 3);
  auto sameTap = [](const SharpTap& a, const SharpTap& b) {
    return a.first == b.first && a.second == b.second && a.weight == b.weight;
  };
  // Output row y stretched down at the source's width; `slot` chooses the buffer of a seam.
  auto narrowRow = [&](std::size_t y, std::size_t slot) -> const std::uint8_t* {
    const SharpTap& tap = rows[y];
    const std::uint8_t* first = source.rgb.data() + tap.first * narrow * 3;
    if (tap.weight == 0) return first;
    std::uint8_t* row = blended.data() + slot * narrow * 3;
    blendSharp(first, source.rgb.data() + tap.second * narrow * 3, tap.weight, narrow * 3, row);
    return row;
  };
  auto lumaRow = [&](std::size_t y, const std::uint8_t* rgb) {
    std::uint8_t* dst = yPlane + y * width;
    if (y > 0 && sameTap(rows[y], rows[y - 1])) {
      std::memcpy(dst, dst - width, width);
      return;
    }
    for (std::size_t i = 0; i < narrow; ++i) lumas[i] = luma(rgb + i * 3);
    for (std::size_t x = 0; x < width; ++x) dst[x] = lumas[columns[x].first];
  };

  for (std::size_t y = 0; y + 1 < height; y += 2) {
    const std::uint8_t* top = narrowRow(y, 0);
    const std::uint8_t* bottom = narrowRow(y + 1, 1);
    lumaRow(y, top);
    lumaRow(y + 1, bottom);
    std::uint8_t* cb = cbPlane + (y / 2) * chromaWidth;
    std::uint8_t* cr = crPlane + (y / 2) * chromaWidth;
    if (y > 0 && sameTap(rows[y], rows[y - 2]) && sameTap(rows[y + 1], rows[y - 1])) {
      std::memcpy(cb, cb - chromaWidth, chromaWidth);
      std::memcpy(cr, cr - chromaWidth, chromaWidth);
      continue;
    }
    for (std::size_t i = 0; i < narrow * 3; ++i) sums[i] = top[i] + bottom[i];
    for (std::size_t x = 0; x < chromaWidth; ++x) {
      const std::int32_t* left = sums.data() + columns[2 * x].first * 3;
      const std::int32_t* right = sums.data() + columns[2 * x + 1].first * 3;
      const std::int32_t sum[3] = {left[0] + right[0], left[1] + right[1], left[2] + right[2]};
      cb[x] = blueDifference(sum);
      cr[x] = redDifference(sum);
    }
  }
  if (height % 2 != 0) lumaRow(height - 1, narrowRow(height - 1, 0));
}

}  // namespace picture
