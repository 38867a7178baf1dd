#include "picture/image_scale.hpp"

#include <algorithm>
#include <cstring>
#include <optional>

#include "picture/letterbox.hpp"

// The blends run sixteen bytes at a time, twice that where the processor has AVX2.
#if defined(__x86_64__) && defined(__linux__) && defined(__GNUC__)
#define SCALE_WIDE_LOOP __attribute__((target_clones("avx2", "default")))
#else
#define SCALE_WIDE_LOOP
#endif

namespace picture {

std::vector<SharpTap> sharpTaps(std::size_t source, std::size_t target) {
  std::vector<SharpTap> taps(target);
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

namespace {

// Sixteen bytes at a time in 16-bit lanes: (a * (256 - w) + b * w + 128) / 256 stays below
// 65,536, and a weight of 0 gives a exactly.
using Bytes16 = std::uint8_t __attribute__((vector_size(16)));
using Lanes16 = std::uint16_t __attribute__((vector_size(32)));

Bytes16 load16(const std::uint8_t* p) {
  Bytes16 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

std::uint8_t blendByte(std::uint8_t a, std::uint8_t b, std::uint16_t weight) {
  return static_cast<std::uint8_t>(
      static_cast<std::uint16_t>(a * (256 - weight) + b * weight + 128) >> 8);
}

}  // namespace

// One weight for all bytes: the seam rows of the vertical stretch.
SCALE_WIDE_LOOP void blendSharp(const std::uint8_t* a, const std::uint8_t* b, std::uint32_t weight,
                                std::size_t bytes, std::uint8_t* out) {
  const auto w = static_cast<std::uint16_t>(weight);
  const Lanes16 keep = Lanes16{} + static_cast<std::uint16_t>(256 - w);
  const Lanes16 wv = Lanes16{} + w;
  std::size_t i = 0;
  for (; i + 16 <= bytes; i += 16) {
    const Lanes16 x = __builtin_convertvector(load16(a + i), Lanes16);
    const Lanes16 y = __builtin_convertvector(load16(b + i), Lanes16);
    const Bytes16 r = __builtin_convertvector((x * keep + y * wv + 128) >> 8, Bytes16);
    std::memcpy(out + i, &r, sizeof r);
  }
  for (; i < bytes; ++i) out[i] = blendByte(a[i], b[i], w);
}

namespace {

// A weight for each byte: the horizontal stretch, whose seams fall between pixels.
SCALE_WIDE_LOOP void blendEach(const std::uint8_t* a, const std::uint8_t* b,
                               const std::uint16_t* weights, std::size_t bytes, std::uint8_t* out) {
  std::size_t i = 0;
  for (; i + 16 <= bytes; i += 16) {
    Lanes16 wv;
    std::memcpy(&wv, weights + i, sizeof wv);
    const Lanes16 x = __builtin_convertvector(load16(a + i), Lanes16);
    const Lanes16 y = __builtin_convertvector(load16(b + i), Lanes16);
    const Bytes16 r = __builtin_convertvector((x * (256 - wv) + y * wv + 128) >> 8, Bytes16);
    std::memcpy(out + i, &r, sizeof r);
  }
  for (; i < bytes; ++i) out[i] = blendByte(a[i], b[i], weights[i]);
}

// The horizontal stretch of one source row of pixels of 3 or 4 bytes: the first neighbour of
// every output pixel gathered, and, where any column lies on a seam, the second one blended in.
// Each byte is scaled on its own, whatever its channel.
class RowStretch {
 public:
  // Bytes past the row's end that a stretch may write: pixels are moved eight bytes at a time.
  static constexpr std::size_t Spare = 8;

  RowStretch(std::vector<SharpTap> columns, std::size_t pixelBytes)
      : columns_(std::move(columns)), pixelBytes_(pixelBytes) {
    const std::size_t bytes = columns_.size() * pixelBytes_;
    for (const SharpTap& tap : columns_) blends_ = blends_ || tap.weight != 0;
    // Each source pixel repeated a whole number of times, as at 320 to 1280.
    if (!blends_ && !columns_.empty() && columns_.size() % (columns_.back().first + 1) == 0) {
      repeat_ = columns_.size() / (columns_.back().first + 1);
      for (std::size_t x = 0; x < columns_.size() && repeat_ != 0; ++x) {
        if (columns_[x].first != x / repeat_) repeat_ = 0;
      }
    }
    for (const SharpTap& tap : columns_) {
      firstOffsets_.push_back(static_cast<std::uint32_t>(tap.first * pixelBytes_));
      secondOffsets_.push_back(static_cast<std::uint32_t>(tap.second * pixelBytes_));
    }
    if (!blends_) return;
    first_.resize(bytes + Spare);
    second_.resize(bytes + Spare);
    weights_.resize(bytes);
    for (std::size_t x = 0; x < columns_.size(); ++x) {
      for (std::size_t c = 0; c < pixelBytes_; ++c) {
        weights_[x * pixelBytes_ + c] = static_cast<std::uint16_t>(columns_[x].weight);
      }
    }
  }

  // dst has Spare bytes of room past the row.
  void operator()(const std::uint8_t* src, std::size_t sourceWidth, std::uint8_t* dst) {
    // The source is read a few bytes past its pixels too.
    padded_.assign(src, src + sourceWidth * pixelBytes_);
    padded_.resize(padded_.size() + Spare);
    if (repeat_ != 0) {
      if (pixelBytes_ == 3) {
        repeat3(padded_.data(), sourceWidth, dst);
      } else {
        repeat4(padded_.data(), sourceWidth, dst);
      }
    } else if (!blends_) {
      gather(padded_.data(), firstOffsets_, dst);
    } else {
      gather(padded_.data(), firstOffsets_, first_.data());
      gather(padded_.data(), secondOffsets_, second_.data());
      blendEach(first_.data(), second_.data(), weights_.data(), weights_.size(), dst);
    }
  }

 private:
  // Two copies of the pixel in one eight-byte move, each move's last two bytes overwritten by
  // the next.
  void repeat3(const std::uint8_t* src, std::size_t pixels, std::uint8_t* dst) const {
    // Held here, as every store through dst might otherwise have changed it.
    const std::size_t factor = repeat_;
    for (std::size_t i = 0; i < pixels; ++i) {
      // Four bytes read and one dropped: a three-byte read goes through memory in parts, and
      // the whole read after them waits.
      std::uint32_t pixel = 0;
      std::memcpy(&pixel, src + i * 3, 4);
      pixel &= 0xFFFFFFU;
      const std::uint64_t pair = pixel | (std::uint64_t{pixel} << 24);
      for (std::size_t k = 0; k < factor; k += 2, dst += 6) std::memcpy(dst, &pair, 8);
      if (factor % 2 != 0) dst -= 3;
    }
  }

  // Two copies in one eight-byte move; an odd factor's last move writes into the spare room or
  // is overwritten by the next pixel.
  void repeat4(const std::uint8_t* src, std::size_t pixels, std::uint8_t* dst) const {
    const std::size_t factor = repeat_;
    for (std::size_t i = 0; i < pixels; ++i) {
      std::uint32_t pixel = 0;
      std::memcpy(&pixel, src + i * 4, 4);
      const std::uint64_t pair = pixel | (std::uint64_t{pixel} << 32);
      for (std::size_t k = 0; k < factor; k += 2, dst += 8) std::memcpy(dst, &pair, 8);
      if (factor % 2 != 0) dst -= 4;
    }
  }

  void gather(const std::uint8_t* src, const std::vector<std::uint32_t>& offsets,
              std::uint8_t* dst) const {
    const std::size_t n = offsets.size();
    if (pixelBytes_ == 4) {
      for (std::size_t x = 0; x < n; ++x, dst += 4) std::memcpy(dst, src + offsets[x], 4);
      return;
    }
    // Two pixels a move: one eight-byte store where two four-byte ones would overlap.
    std::size_t x = 0;
    for (; x + 2 <= n; x += 2, dst += 6) {
      std::uint32_t a = 0;
      std::uint32_t b = 0;
      std::memcpy(&a, src + offsets[x], 4);
      std::memcpy(&b, src + offsets[x + 1], 4);
      const std::uint64_t two = (a & 0xFFFFFFU) | (std::uint64_t{b} << 24);
      std::memcpy(dst, &two, 8);
    }
    for (; x < n; ++x, dst += 3) std::memcpy(dst, src + offsets[x], 4);
  }

  std::vector<SharpTap> columns_;
  std::size_t pixelBytes_;
  std::vector<std::uint32_t> firstOffsets_;  // each column's source pixels, in bytes
  std::vector<std::uint32_t> secondOffsets_;
  bool blends_ = false;
  std::size_t repeat_ = 0;  // the whole factor, where every column is a copy
  std::vector<std::uint8_t> first_;
  std::vector<std::uint8_t> second_;
  std::vector<std::uint16_t> weights_;
  std::vector<std::uint8_t> padded_;
};

}  // namespace

// The sharp stretch of `source` pixels of `pixelBytes` each to `size`, with what depends only on
// the sizes worked out once.
struct SharpScaler::Stretch {
  Stretch(ImageSize from, std::size_t bytesEach, ImageSize to)
      : source(from), size(to), pixelBytes(bytesEach) {
    if (empty()) return;
    rows = sharpTaps(source.height, size.height);
    // Where the width stays, the rows are the source's own and nothing is stretched across.
    if (size.width != source.width) {
      stretchRow.emplace(sharpTaps(source.width, size.width), pixelBytes);
      // Each slot has room for the stretch's spare bytes past the row's end.
      stretched.resize((size.width * pixelBytes + RowStretch::Spare) * 2);
    }
  }
  bool empty() const {
    return source.width == 0 || source.height == 0 || size.width == 0 || size.height == 0;
  }

  // Into rows `pitch` bytes apart: every output row, or where `changed` has a flag for each
  // source row, only the rows drawn from a flagged one. Returns the output rows written.
  SharpRows operator()(const std::uint8_t* pixels, std::uint8_t* out, std::size_t pitch,
                       std::span<const std::uint8_t> changed = {}) {
    const std::size_t rowBytes = size.width * pixelBytes;
    if (empty()) {
      for (std::size_t y = 0; y < size.height; ++y) std::memset(out + y * pitch, 0, rowBytes);
      return {0, size.height};
    }
    const bool everyRow = changed.size() != source.height;
    // Source rows stretched across; each output row needs at most two of them, and they come
    // in order, so two slots keyed by source row suffice.
    const std::size_t slotBytes = rowBytes + RowStretch::Spare;
    std::size_t slotRow[2] = {SIZE_MAX, SIZE_MAX};
    auto stretchedRow = [&](std::size_t sourceRow) -> const std::uint8_t* {
      if (!stretchRow) return pixels + sourceRow * rowBytes;
      for (std::size_t s = 0; s < 2; ++s) {
        if (slotRow[s] == sourceRow) return stretched.data() + s * slotBytes;
      }
      // Rows are asked for in ascending order: the slot with the lower (or no) row is done with.
      const std::size_t s =
          slotRow[0] == SIZE_MAX || (slotRow[1] != SIZE_MAX && slotRow[0] < slotRow[1]) ? 0 : 1;
      slotRow[s] = sourceRow;
      (*stretchRow)(pixels + sourceRow * source.width * pixelBytes, source.width,
                    stretched.data() + s * slotBytes);
      return stretched.data() + s * slotBytes;
    };

    SharpRows written{size.height, 0};
    for (std::size_t y = 0; y < size.height; ++y) {
      const SharpTap& tap = rows[y];
      if (!everyRow && changed[tap.first] == 0 && (tap.weight == 0 || changed[tap.second] == 0)) {
        continue;
      }
      written.first = std::min(written.first, y);
      written.end = y + 1;
      std::uint8_t* dst = out + y * pitch;
      if (tap.weight == 0) {
        std::memcpy(dst, stretchedRow(tap.first), rowBytes);
      } else {
        // In this order: the slots expect rows in ascending order.
        const std::uint8_t* a = stretchedRow(tap.first);
        const std::uint8_t* b = stretchedRow(tap.second);
        blendSharp(a, b, tap.weight, rowBytes, dst);
      }
    }
    return written.first < written.end ? written : SharpRows{};
  }

  ImageSize source;
  ImageSize size;
  std::size_t pixelBytes;
  std::vector<SharpTap> rows;
  std::optional<RowStretch> stretchRow;
  std::vector<std::uint8_t> stretched;
};

namespace {

void stretchSharp(const std::uint8_t* pixels, ImageSize source, std::size_t pixelBytes,
                  ImageSize size, std::uint8_t* out, std::size_t pitch) {
  SharpScaler::Stretch(source, pixelBytes, size)(pixels, out, pitch);
}

}  // namespace

ImageSize displaySize(ImageSize source, std::size_t scale, Aspect aspect) {
  const std::size_t width = source.width * scale;
  if (aspect == Aspect::Square) return {width, source.height * scale};
  return {width, static_cast<std::size_t>(fourByThreeHeight(static_cast<std::int64_t>(width)))};
}

ImageSize screenSize(std::size_t scale, Aspect aspect) {
  return displaySize({platform::ScreenWidth, platform::ScreenHeight}, scale, aspect);
}

void scaleSharp(const RgbImage& source, ImageSize size, RgbImage& out) {
  out.width = size.width;
  out.height = size.height;
  out.rgb.resize(size.width * size.height * 3);
  stretchSharp(source.rgb.data(), {source.width, source.height}, 3, size, out.rgb.data(),
               size.width * 3);
}

void scaleSharp32(std::span<const std::uint8_t> pixels, ImageSize source, ImageSize size,
                  PixelTarget target) {
  if (pixels.size() < source.width * source.height * 4) source = {0, 0};
  stretchSharp(pixels.data(), source, 4, size, target.pixels, target.pitch);
}

SharpScaler::SharpScaler(ImageSize source, ImageSize size)
    : stretch_(std::make_unique<Stretch>(source, 4, size)) {}
SharpScaler::SharpScaler(SharpScaler&&) noexcept = default;
SharpScaler& SharpScaler::operator=(SharpScaler&&) noexcept = default;
SharpScaler::~SharpScaler() = default;

ImageSize SharpScaler::source() const {
  return stretch_->source;
}
ImageSize SharpScaler::size() const {
  return stretch_->size;
}

void SharpScaler::scale(std::span<const std::uint8_t> pixels, PixelTarget target) {
  if (pixels.size() < stretch_->source.width * stretch_->source.height * 4) {
    stretchSharp(pixels.data(), {0, 0}, 4, stretch_->size, target.pixels, target.pitch);
    return;
  }
  (*stretch_)(pixels.data(), target.pixels, target.pitch);
}

SharpRows SharpScaler::scaleChanges(std::span<const std::uint8_t> pixels,
                                    std::span<std::uint8_t> previous, PixelTarget target) {
  const ImageSize source = stretch_->source;
  const std::size_t rowBytes = source.width * 4;
  if (pixels.size() < source.height * rowBytes || previous.size() < source.height * rowBytes) {
    scale({}, target);
    return {0, stretch_->size.height};
  }
  changed_.assign(source.height, 0);
  bool any = false;
  for (std::size_t y = 0; y < source.height; ++y) {
    const std::uint8_t* now = pixels.data() + y * rowBytes;
    std::uint8_t* kept = previous.data() + y * rowBytes;
    if (std::memcmp(now, kept, rowBytes) == 0) continue;
    std::memcpy(kept, now, rowBytes);
    changed_[y] = 1;
    any = true;
  }
  if (!any) return {};
  return (*stretch_)(pixels.data(), target.pixels, target.pitch, changed_);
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
