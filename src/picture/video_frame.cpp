#include "picture/video_frame.hpp"

#include <cstddef>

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

std::uint8_t luma(const std::uint8_t* p) {
  return static_cast<std::uint8_t>(16 + ((YR * p[0] + YG * p[1] + YB * p[2] + Half) >> 16));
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
      // Four times the mean colour of the 2 x 2 block; the weights' scale takes the four out.
      std::int32_t sum[3];
      for (std::size_t c = 0; c < 3; ++c) {
        sum[c] = top[x * 6 + c] + top[x * 6 + 3 + c] + bottom[x * 6 + c] + bottom[x * 6 + 3 + c];
      }
      constexpr std::int32_t Quarter = 1 << 17;
      cb[x] = static_cast<std::uint8_t>(
          128 + ((UR * sum[0] + UG * sum[1] + UB * sum[2] + Quarter) >> 18));
      cr[x] = static_cast<std::uint8_t>(
          128 + ((VR * sum[0] + VG * sum[1] + VB * sum[2] + Quarter) >> 18));
    }
    cb += chromaWidth;
    cr += chromaWidth;
  }
}

}  // namespace picture
