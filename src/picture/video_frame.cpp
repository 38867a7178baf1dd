#include "picture/video_frame.hpp"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "picture/image_scale.hpp"

// The loops over planes run with the wider instructions where the processor has them.
#if defined(__x86_64__) && defined(__linux__) && defined(__GNUC__)
#define VIDEO_WIDE_LOOP __attribute__((target_clones("avx2", "default")))
#else
#define VIDEO_WIDE_LOOP
#endif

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

// From four times the mean colour of a 2 x 2 block; the weights' scale takes the four out.
std::uint8_t blueDifference(const std::int32_t* sum) {
  return static_cast<std::uint8_t>(128 +
                                   ((UR * sum[0] + UG * sum[1] + UB * sum[2] + Quarter) >> 18));
}
std::uint8_t redDifference(const std::int32_t* sum) {
  return static_cast<std::uint8_t>(128 +
                                   ((VR * sum[0] + VG * sum[1] + VB * sum[2] + Quarter) >> 18));
}

// Each of `count` values `factor` times: eight bytes a move, each overwritten in part by the
// next, while a move ends within the row; the rest one value at a time.
void repeatEach(const std::uint8_t* values, std::size_t count, std::size_t factor,
                std::uint8_t* dst) {
  std::size_t i = 0;
  if (factor == 4) {
    for (; i < count; ++i) {
      const std::uint32_t four = values[i] * 0x01010101U;
      std::memcpy(dst + i * 4, &four, 4);
    }
    return;
  }
  if (factor <= 8) {
    for (; i < count && i * factor + 8 <= count * factor; ++i) {
      const std::uint64_t eight = values[i] * 0x0101010101010101ULL;
      std::memcpy(dst + i * factor, &eight, 8);
    }
  }
  for (; i < count; ++i) std::memset(dst + i * factor, values[i], factor);
}

// Rows of a picture as planes of red, green and blue, four values at a time; a row's planes
// are `stride` values apart, padded to a whole number of vectors.
using Lanes = std::int32_t __attribute__((vector_size(16)));
constexpr std::size_t LaneCount = 4;

Lanes load(const std::int32_t* p) {
  Lanes v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
void store(std::int32_t* p, Lanes v) {
  std::memcpy(p, &v, sizeof v);
}
void storeBytes(std::uint8_t* p, Lanes v) {
  using Bytes = std::uint8_t __attribute__((vector_size(4)));
  const Bytes bytes = __builtin_convertvector(v, Bytes);
  std::memcpy(p, &bytes, sizeof bytes);
}

// The seams' blend, as blendSharp does it on bytes.
VIDEO_WIDE_LOOP void blendPlanes(const std::int32_t* a, const std::int32_t* b, std::int32_t weight,
                                 std::size_t values, std::int32_t* out) {
  for (std::size_t i = 0; i < values; i += LaneCount) {
    store(out + i, (load(a + i) * (256 - weight) + load(b + i) * weight + 128) >> 8);
  }
}

// Luma of a row of planes, each value `repeat` times where the row's width is a whole number
// of vectors and the repeat 4 (320 to 1280) or 1, else once into `values` for the caller.
VIDEO_WIDE_LOOP bool lumaOfPlanes(const std::int32_t* rgb, std::size_t stride, std::size_t width,
                                  std::size_t repeat, std::uint8_t* dst, std::uint8_t* values) {
  const bool direct = width % LaneCount == 0 && (repeat == 4 || repeat == 1);
  for (std::size_t i = 0; i < stride; i += LaneCount) {
    const Lanes y = 16 + ((YR * load(rgb + i) + YG * load(rgb + stride + i) +
                           YB * load(rgb + 2 * stride + i) + Half) >>
                          16);
    if (!direct) {
      storeBytes(values + i, y);
    } else if (repeat == 4) {
      using Words = std::uint32_t __attribute__((vector_size(16)));
      const Words four = __builtin_convertvector(y, Words) * 0x01010101U;
      std::memcpy(dst + i * 4, &four, sizeof four);
    } else {
      storeBytes(dst + i, y);
    }
  }
  return direct;
}

// Chroma where both columns of each sample are the same pixel, from twice the sum of its two
// rows; each value `repeat` times, as lumaOfPlanes does (2 or 1 directly).
VIDEO_WIDE_LOOP bool chromaOfPlanes(const std::int32_t* top, const std::int32_t* bottom,
                                    std::size_t stride, std::size_t width, std::size_t repeat,
                                    std::uint8_t* cb, std::uint8_t* cr, std::uint8_t* blues,
                                    std::uint8_t* reds) {
  using Pairs = std::uint16_t __attribute__((vector_size(8)));
  const bool direct = width % LaneCount == 0 && (repeat == 2 || repeat == 1);
  for (std::size_t i = 0; i < stride; i += LaneCount) {
    const Lanes r = 2 * (load(top + i) + load(bottom + i));
    const Lanes g = 2 * (load(top + stride + i) + load(bottom + stride + i));
    const Lanes b = 2 * (load(top + 2 * stride + i) + load(bottom + 2 * stride + i));
    const Lanes u = 128 + ((UR * r + UG * g + UB * b + Quarter) >> 18);
    const Lanes v = 128 + ((VR * r + VG * g + VB * b + Quarter) >> 18);
    if (!direct) {
      storeBytes(blues + i, u);
      storeBytes(reds + i, v);
    } else if (repeat == 2) {
      const Pairs twiceU = __builtin_convertvector(u, Pairs) * 0x0101;
      const Pairs twiceV = __builtin_convertvector(v, Pairs) * 0x0101;
      std::memcpy(cb + i * 2, &twiceU, sizeof twiceU);
      std::memcpy(cr + i * 2, &twiceV, sizeof twiceV);
    } else {
      storeBytes(cb + i, u);
      storeBytes(cr + i, v);
    }
  }
  return direct;
}

// Chroma of each 2 x 2 block from the planes of its sums, four times its mean colour: into cb
// and cr directly where the row is a whole number of vectors, else into blues and reds.
VIDEO_WIDE_LOOP bool chromaOfSums(const std::int32_t* sum, std::size_t stride, std::size_t width,
                                  std::uint8_t* cb, std::uint8_t* cr, std::uint8_t* blues,
                                  std::uint8_t* reds) {
  const bool direct = width % LaneCount == 0;
  for (std::size_t i = 0; i < stride; i += LaneCount) {
    const Lanes r = load(sum + i);
    const Lanes g = load(sum + stride + i);
    const Lanes b = load(sum + 2 * stride + i);
    storeBytes((direct ? cb : blues) + i, 128 + ((UR * r + UG * g + UB * b + Quarter) >> 18));
    storeBytes((direct ? cr : reds) + i, 128 + ((VR * r + VG * g + VB * b + Quarter) >> 18));
  }
  return direct;
}

// Where a frame's three planes lie in `out`, made the frame's size.
struct FramePlanes {
  std::uint8_t* y;
  std::uint8_t* cb;
  std::uint8_t* cr;
  std::size_t chromaWidth;
};
FramePlanes framePlanes(std::size_t width, std::size_t height, std::vector<std::uint8_t>& out) {
  const std::size_t chromaWidth = width / 2;
  const std::size_t chromaSize = chromaWidth * (height / 2);
  out.resize(width * height + 2 * chromaSize);
  std::uint8_t* y = out.data();
  return {y, y + width * height, y + width * height + chromaSize, chromaWidth};
}

// Values a row of planes holds for `width` pixels: a whole number of vectors.
std::size_t planeStride(std::size_t width) {
  return (width + LaneCount - 1) / LaneCount * LaneCount;
}

// One row of RGB pixels as its planes of red, green and blue, `stride` values apart.
void toPlanes(const std::uint8_t* rgb, std::size_t width, std::size_t stride, std::int32_t* plane) {
  for (std::size_t i = 0; i < width; ++i, rgb += 3) {
    plane[i] = rgb[0];
    plane[stride + i] = rgb[1];
    plane[2 * stride + i] = rgb[2];
  }
}

// The sharp stretch across where it repeats whole source pixels: the source pixel of each
// output column, and the factor where every pixel covers that many columns (320 to 1280),
// else 0.
struct ColumnMap {
  std::vector<std::uint32_t> source;
  std::size_t repeat;
};
ColumnMap mapColumns(const std::vector<SharpTap>& columns, std::size_t narrow) {
  const std::size_t width = columns.size();
  ColumnMap map{std::vector<std::uint32_t>(width), width / narrow};
  for (std::size_t x = 0; x < width; ++x) {
    map.source[x] = static_cast<std::uint32_t>(columns[x].first);
    if (map.repeat != 0 && columns[x].first != x / map.repeat) map.repeat = 0;
  }
  if (map.repeat * narrow != width) map.repeat = 0;
  return map;
}

// The frame of a sharp stretch that repeats whole pixels across: every output pixel is a copy
// of one pixel of its row stretched down, so the conversion of that narrow row, pixel by
// pixel, is the conversion of the grown one. Luma is written a row at a time and chroma a pair
// of rows at a time, each repeated across from the narrow row's values; rows that repeat the
// one above are copied.
class StretchedFrame {
 public:
  StretchedFrame(const RgbImage& source, ImageSize size, const std::vector<SharpTap>& columns,
                 std::vector<std::uint8_t>& out)
      : width_(size.width),
        height_(size.height),
        narrow_(source.width),
        frame_(framePlanes(size.width, size.height, out)),
        rows_(sharpTaps(source.height, size.height)),
        columns_(mapColumns(columns, source.width)),
        // With an even repeat each chroma sample lies within one source pixel.
        chromaWithin_(columns_.repeat != 0 && columns_.repeat % 2 == 0),
        stride_(planeStride(source.width)),
        rowValues_(3 * stride_),
        // The source as planes, and room for two seam rows.
        planes_((source.height + 2) * rowValues_, 0),
        seams_(planes_.data() + source.height * rowValues_),
        values_(stride_),
        reds_(stride_) {
    for (std::size_t row = 0; row < source.height; ++row) {
      toPlanes(source.rgb.data() + row * narrow_ * 3, narrow_, stride_,
               planes_.data() + row * rowValues_);
    }
  }

  void write() {
    for (std::size_t y = 0; y + 1 < height_; y += 2) {
      const std::int32_t* top = narrowRow(y, 0);
      const std::int32_t* bottom = narrowRow(y + 1, 1);
      lumaRow(y, top);
      lumaRow(y + 1, bottom);
      chromaRow(y, top, bottom);
    }
    if (height_ % 2 != 0) lumaRow(height_ - 1, narrowRow(height_ - 1, 0));
  }

 private:
  static bool sameTap(const SharpTap& a, const SharpTap& b) {
    return a.first == b.first && a.second == b.second && a.weight == b.weight;
  }

  // Output row y stretched down at the source's width; `slot` chooses the buffer of a seam.
  const std::int32_t* narrowRow(std::size_t y, std::size_t slot) {
    const SharpTap& tap = rows_[y];
    const std::int32_t* first = planes_.data() + tap.first * rowValues_;
    if (tap.weight == 0) return first;
    std::int32_t* row = seams_ + slot * rowValues_;
    blendPlanes(first, planes_.data() + tap.second * rowValues_,
                static_cast<std::int32_t>(tap.weight), rowValues_, row);
    return row;
  }

  void lumaRow(std::size_t y, const std::int32_t* row) {
    std::uint8_t* dst = frame_.y + y * width_;
    if (y > 0 && sameTap(rows_[y], rows_[y - 1])) {
      std::memcpy(dst, dst - width_, width_);
      return;
    }
    if (lumaOfPlanes(row, stride_, narrow_, columns_.repeat, dst, values_.data())) return;
    if (columns_.repeat != 0) {
      repeatEach(values_.data(), narrow_, columns_.repeat, dst);
    } else {
      for (std::size_t x = 0; x < width_; ++x) dst[x] = values_[columns_.source[x]];
    }
  }

  // The chroma of output rows y and y + 1.
  void chromaRow(std::size_t y, const std::int32_t* top, const std::int32_t* bottom) {
    const std::size_t chromaWidth = frame_.chromaWidth;
    std::uint8_t* cb = frame_.cb + (y / 2) * chromaWidth;
    std::uint8_t* cr = frame_.cr + (y / 2) * chromaWidth;
    if (y > 0 && sameTap(rows_[y], rows_[y - 2]) && sameTap(rows_[y + 1], rows_[y - 1])) {
      std::memcpy(cb, cb - chromaWidth, chromaWidth);
      std::memcpy(cr, cr - chromaWidth, chromaWidth);
      return;
    }
    if (chromaWithin_) {
      const std::size_t repeat = columns_.repeat / 2;
      if (chromaOfPlanes(top, bottom, stride_, narrow_, repeat, cb, cr, values_.data(),
                         reds_.data())) {
        return;
      }
      repeatEach(values_.data(), narrow_, repeat, cb);
      repeatEach(reds_.data(), narrow_, repeat, cr);
      return;
    }
    const std::uint32_t* map = columns_.source.data();
    for (std::size_t x = 0; x < chromaWidth; ++x) {
      std::int32_t sum[3];
      for (std::size_t c = 0; c < 3; ++c) {
        const std::int32_t* t = top + c * stride_;
        const std::int32_t* b = bottom + c * stride_;
        sum[c] = t[map[2 * x]] + t[map[2 * x + 1]] + b[map[2 * x]] + b[map[2 * x + 1]];
      }
      cb[x] = blueDifference(sum);
      cr[x] = redDifference(sum);
    }
  }

  std::size_t width_;
  std::size_t height_;
  std::size_t narrow_;  // the source's width
  FramePlanes frame_;
  std::vector<SharpTap> rows_;
  ColumnMap columns_;
  bool chromaWithin_;
  std::size_t stride_;
  std::size_t rowValues_;
  std::vector<std::int32_t> planes_;
  std::int32_t* seams_;
  std::vector<std::uint8_t> values_;  // a narrow row's luma, or its blue differences
  std::vector<std::uint8_t> reds_;    // ... and its red differences
};

}  // namespace

void toVideoFrame(const RgbImage& image, std::vector<std::uint8_t>& out) {
  const std::size_t width = image.width;
  const std::size_t height = image.height;
  const FramePlanes planes = framePlanes(width, height, out);
  const std::size_t chromaWidth = planes.chromaWidth;
  std::uint8_t* const yPlane = planes.y;
  std::uint8_t* cb = planes.cb;
  std::uint8_t* cr = planes.cr;
  // Two rows at a time as planes, and the sums of their 2 x 2 blocks.
  const std::size_t stride = planeStride(width);
  const std::size_t chromaStride = planeStride(chromaWidth);
  std::vector<std::int32_t> rows(6 * stride, 0);
  std::vector<std::int32_t> sums(3 * chromaStride, 0);
  std::vector<std::uint8_t> values(std::max(stride, 2 * chromaStride));
  auto lumaRow = [&](std::size_t row, const std::int32_t* plane) {
    std::uint8_t* dst = yPlane + row * width;
    if (!lumaOfPlanes(plane, stride, width, 1, dst, values.data())) {
      std::memcpy(dst, values.data(), width);
    }
  };
  auto rowPixels = [&](std::size_t row) { return image.rgb.data() + row * width * 3; };
  std::int32_t* const top = rows.data();
  std::int32_t* const bottom = top + 3 * stride;
  for (std::size_t row = 0; row + 1 < height; row += 2) {
    toPlanes(rowPixels(row), width, stride, top);
    toPlanes(rowPixels(row + 1), width, stride, bottom);
    lumaRow(row, top);
    lumaRow(row + 1, bottom);
    for (std::size_t c = 0; c < 3; ++c) {
      const std::int32_t* t = top + c * stride;
      const std::int32_t* b = bottom + c * stride;
      std::int32_t* sum = sums.data() + c * chromaStride;
      for (std::size_t x = 0; x < chromaWidth; ++x) {
        sum[x] = t[2 * x] + t[2 * x + 1] + b[2 * x] + b[2 * x + 1];
      }
    }
    if (!chromaOfSums(sums.data(), chromaStride, chromaWidth, cb, cr, values.data(),
                      values.data() + chromaStride)) {
      std::memcpy(cb, values.data(), chromaWidth);
      std::memcpy(cr, values.data() + chromaStride, chromaWidth);
    }
    cb += chromaWidth;
    cr += chromaWidth;
  }
  if (height % 2 != 0) {
    toPlanes(rowPixels(height - 1), width, stride, top);
    lumaRow(height - 1, top);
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
  StretchedFrame(source, size, columns, out).write();
}

}  // namespace picture
