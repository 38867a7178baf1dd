#include "picture/image_scale.hpp"

#include <algorithm>
#include <cstring>

#include "picture/letterbox.hpp"

namespace picture {
namespace {

// One output column (or row) of the sharp stretch: the two source pixels it lies between and
// the weight of the second, in 1/256.
struct Tap {
  std::size_t first;
  std::size_t second;
  std::uint32_t weight;
};

std::vector<Tap> sharpTaps(std::size_t source, std::size_t target) {
  std::vector<Tap> taps(target);
  if (source == 0) return taps;
  const std::size_t factor = std::max<std::size_t>(1, target / source);
  const std::size_t grown = source * factor;
  for (std::size_t i = 0; i < target; ++i) {
    // Centre of output pixel i in the grown picture, as a sample position between pixels.
    double position =
        (static_cast<double>(i) + 0.5) * static_cast<double>(grown) / static_cast<double>(target) -
        0.5;
    position = std::clamp(position, 0.0, static_cast<double>(grown - 1));
    const auto left = static_cast<std::size_t>(position);
    const std::size_t right = std::min(left + 1, grown - 1);
    const auto weight =
        static_cast<std::uint32_t>((position - static_cast<double>(left)) * 256.0 + 0.5);
    const std::size_t first = left / factor;
    const std::size_t second = right / factor;
    if (first == second || weight == 0) {
      taps[i] = {first, first, 0};
    } else if (weight >= 256) {
      taps[i] = {second, second, 0};
    } else {
      taps[i] = {first, second, weight};
    }
  }
  return taps;
}

void blend(const std::uint8_t* a, const std::uint8_t* b, std::uint32_t weight, std::size_t bytes,
           std::uint8_t* out) {
  const std::uint32_t keep = 256 - weight;
  for (std::size_t i = 0; i < bytes; ++i) {
    out[i] = static_cast<std::uint8_t>((a[i] * keep + b[i] * weight + 128) >> 8);
  }
}

}  // namespace

ImageSize displaySize(ImageSize source, std::size_t scale, Aspect aspect) {
  const std::size_t width = source.width * scale;
  if (aspect == Aspect::Square) return {width, source.height * scale};
  return {width, static_cast<std::size_t>(fourByThreeHeight(static_cast<std::int64_t>(width)))};
}

void scaleSharp(const RgbImage& source, ImageSize size, RgbImage& out) {
  out.width = size.width;
  out.height = size.height;
  out.rgb.resize(size.width * size.height * 3);
  if (source.width == 0 || source.height == 0 || size.width == 0 || size.height == 0) {
    std::fill(out.rgb.begin(), out.rgb.end(), std::uint8_t{0});
    return;
  }
  const std::vector<Tap> columns = sharpTaps(source.width, size.width);
  const std::vector<Tap> rows = sharpTaps(source.height, size.height);
  const std::size_t rowBytes = size.width * 3;

  // Source rows stretched across; each output row needs at most two of them, and they come in
  // order, so two slots keyed by source row suffice.
  std::vector<std::uint8_t> stretched(rowBytes * 2);
  std::size_t slotRow[2] = {SIZE_MAX, SIZE_MAX};
  auto stretchedRow = [&](std::size_t sourceRow) -> const std::uint8_t* {
    for (std::size_t s = 0; s < 2; ++s) {
      if (slotRow[s] == sourceRow) return stretched.data() + s * rowBytes;
    }
    // Rows are asked for in ascending order: the slot with the lower (or no) row is done with.
    const std::size_t s =
        slotRow[0] == SIZE_MAX || (slotRow[1] != SIZE_MAX && slotRow[0] < slotRow[1]) ? 0 : 1;
    slotRow[s] = sourceRow;
    std::uint8_t* dst = stretched.data() + s * rowBytes;
    const std::uint8_t* src = source.rgb.data() + sourceRow * source.width * 3;
    for (const Tap& tap : columns) {
      const std::uint8_t* a = src + tap.first * 3;
      if (tap.weight == 0) {
        dst[0] = a[0];
        dst[1] = a[1];
        dst[2] = a[2];
      } else {
        blend(a, src + tap.second * 3, tap.weight, 3, dst);
      }
      dst += 3;
    }
    return stretched.data() + s * rowBytes;
  };

  for (std::size_t y = 0; y < size.height; ++y) {
    const Tap& tap = rows[y];
    std::uint8_t* dst = out.rgb.data() + y * rowBytes;
    if (tap.weight == 0) {
      std::memcpy(dst, stretchedRow(tap.first), rowBytes);
    } else {
      const std::uint8_t* a = stretchedRow(tap.first);
      const std::uint8_t* b = stretchedRow(tap.second);
      blend(a, b, tap.weight, rowBytes, dst);
    }
  }
}

RgbImage scaleSharp(const RgbImage& source, ImageSize size) {
  RgbImage out;
  scaleSharp(source, size, out);
  return out;
}

void scaleNearest(std::span<const std::uint8_t> pixels, ImageSize source, ImageSize size,
                  std::vector<std::uint8_t>& out) {
  out.resize(size.width * size.height);
  if (source.width == 0 || source.height == 0 || pixels.size() < source.width * source.height) {
    std::fill(out.begin(), out.end(), std::uint8_t{0});
    return;
  }
  std::vector<std::size_t> columns(size.width);
  for (std::size_t x = 0; x < size.width; ++x) {
    columns[x] = std::min(source.width - 1, (x * 2 + 1) * source.width / (size.width * 2));
  }
  std::size_t previousRow = SIZE_MAX;
  for (std::size_t y = 0; y < size.height; ++y) {
    const std::size_t row =
        std::min(source.height - 1, (y * 2 + 1) * source.height / (size.height * 2));
    std::uint8_t* dst = out.data() + y * size.width;
    if (row == previousRow) {
      std::memcpy(dst, dst - size.width, size.width);
      continue;
    }
    previousRow = row;
    const std::uint8_t* src = pixels.data() + row * source.width;
    for (std::size_t x = 0; x < size.width; ++x) dst[x] = src[columns[x]];
  }
}

}  // namespace picture
