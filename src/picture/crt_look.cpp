#include "picture/crt_look.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>

#include "picture/thread_pool.hpp"

// The loops over every output value run two or four times as wide where the processor has AVX2
// or AVX-512; without fused multiply-adds in any of them, so all draw the same bytes.
#if defined(__x86_64__) && defined(__linux__) && defined(__GNUC__)
#define CRT_WIDE_LOOP __attribute__((target_clones("avx512f", "avx2", "default")))
#else
#define CRT_WIDE_LOOP
#endif

namespace picture {
namespace {

constexpr std::size_t EncodeSteps = 4095;
// The glow is worked out on a coarse grid of cells about eight scanlines square.
constexpr std::size_t GlowColumns = 80;
constexpr std::size_t GlowRows = 50;

double srgbToLinear(double v) {
  return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}
double linearToSrgb(double v) {
  return v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
}

double smoothstep(double edge0, double edge1, double x) {
  const double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
  return t * t * (3 - 2 * t);
}

// The share of a Gaussian spot of spread `sigma` centred at 0 that falls in [a, b].
double gaussianShare(double a, double b, double sigma) {
  const double k = 1 / (sigma * std::sqrt(2.0));
  return 0.5 * (std::erf(b * k) - std::erf(a * k));
}

// The mean over [a, b] of a unit box [0, 1) seen through a Gaussian of spread `sigma`: how much
// of a source pixel an output pixel takes, sampled across the output pixel.
double boxShare(double a, double b, double sigma) {
  constexpr int Samples = 8;
  double sum = 0;
  for (int i = 0; i < Samples; ++i) {
    const double t = a + (b - a) * (i + 0.5) / Samples;
    sum += gaussianShare(t - 1, t, sigma);
  }
  return sum / Samples;
}

// Least-squares cubic through the samples (x[i], y[i]): the coefficients from the constant up.
std::array<double, 4> fitCubic(const std::array<double, 9>& x, const std::array<double, 9>& y) {
  double m[4][5] = {};
  for (std::size_t i = 0; i < x.size(); ++i) {
    double p[4] = {1, x[i], x[i] * x[i], x[i] * x[i] * x[i]};
    for (int r = 0; r < 4; ++r) {
      for (int c = 0; c < 4; ++c) m[r][c] += p[r] * p[c];
      m[r][4] += p[r] * y[i];
    }
  }
  for (int c = 0; c < 4; ++c) {
    int pivot = c;
    for (int r = c + 1; r < 4; ++r) {
      if (std::abs(m[r][c]) > std::abs(m[pivot][c])) pivot = r;
    }
    for (int k = 0; k < 5; ++k) std::swap(m[c][k], m[pivot][k]);
    for (int r = 0; r < 4; ++r) {
      if (r == c) continue;
      const double f = m[r][c] / m[c][c];
      for (int k = c; k < 5; ++k) m[r][k] -= f * m[c][k];
    }
  }
  return {m[0][4] / m[0][0], m[1][4] / m[1][1], m[2][4] / m[2][2], m[3][4] / m[3][3]};
}

// The light of one output row, as indices into the encoding table: the glow mixed in, and the
// grille, which takes light from two stripes of three and gives it to the third, never more
// than the brightest stripe can show, so that a flat field keeps its mean.
CRT_WIDE_LOOP void finishRow(const float* __restrict sum, const float* __restrict glow0,
                             const float* __restrict glow1, const float* __restrict stripes,
                             float keep, float g0, float g1, float depth, std::size_t values,
                             std::int32_t* __restrict index) {
  // Without the grille each value would gain +0 or -0, which leaves it as it is.
  if (depth == 0) {
    for (std::size_t i = 0; i < values; ++i) {
      float v = sum[i] * keep + glow0[i] * g0 + glow1[i] * g1;
      v = v > 0 ? v : 0.0F;
      v = v < 1 ? v : 1.0F;
      index[i] = static_cast<std::int32_t>(v * static_cast<float>(EncodeSteps) + 0.5F);
    }
    return;
  }
  for (std::size_t i = 0; i < values; ++i) {
    float v = sum[i] * keep + glow0[i] * g0 + glow1[i] * g1;
    v = v > 0 ? v : 0.0F;
    v = v < 1 ? v : 1.0F;
    const float spare = (1 - v) * 0.5F;
    const float m = (v < spare ? v : spare) * depth;
    v += m * stripes[i];
    index[i] = static_cast<std::int32_t>(v * static_cast<float>(EncodeSteps) + 0.5F);
  }
}

// The first of an output row's lines starts its sum, the others add to it.
CRT_WIDE_LOOP void accumulate(const float* __restrict line, float a0, float a1, float a2, float a3,
                              std::size_t values, bool first, float* __restrict sum) {
  if (first) {
    for (std::size_t i = 0; i < values; ++i) {
      const float v = line[i];
      sum[i] = v * (a0 + v * (a1 + v * (a2 + v * a3)));
    }
    return;
  }
  for (std::size_t i = 0; i < values; ++i) {
    const float v = line[i];
    sum[i] += v * (a0 + v * (a1 + v * (a2 + v * a3)));
  }
}

// 32-bit pixels from the planes' steps, their bytes shifted into place: one small table, which
// stays in the nearest cache.
void pack(const std::int32_t* __restrict red, const std::int32_t* __restrict green,
          const std::int32_t* __restrict blue, const std::uint8_t* __restrict encode,
          unsigned redShift, unsigned blueShift, std::size_t width, std::uint8_t* __restrict out) {
  for (std::size_t x = 0; x < width; ++x) {
    const std::uint32_t p = 0xFF000000U | std::uint32_t{encode[red[x]]} << redShift |
                            std::uint32_t{encode[green[x]]} << 8 |
                            std::uint32_t{encode[blue[x]]} << blueShift;
    std::memcpy(out + x * 4, &p, 4);
  }
}

// A colour in linear light, red, green and blue in the first three lanes.
using Light = float __attribute__((vector_size(16)));

// Output columns [x0, x1) of one source row resampled across, into three planes `width` apart;
// `linear` holds the palette's colours four floats apart.
void resampleRow(const std::uint8_t* __restrict src, const float* __restrict linear,
                 const std::uint32_t* first, const float* weights, std::size_t taps,
                 std::size_t width, std::size_t x0, std::size_t x1, float* __restrict out) {
  for (std::size_t x = x0; x < x1; ++x) {
    const std::uint8_t* s = src + first[x];
    const float* w = weights + x * taps;
    Light sum = {0, 0, 0, 0};
    for (std::size_t k = 0; k < taps; ++k) {
      Light colour;
      std::memcpy(&colour, linear + s[k] * 4, sizeof colour);
      sum += w[k] * colour;
    }
    out[x] = sum[0];
    out[width + x] = sum[1];
    out[2 * width + x] = sum[2];
  }
}

// Pixels [x0, x1) of one output row from its planes' steps. Out of line: inlined into its one
// caller, the packing loop loses its __restrict promises and runs a seventh slower.
__attribute__((noinline)) void storeRow(const std::int32_t* red, const std::int32_t* green,
                                        const std::int32_t* blue, const std::uint8_t* encode,
                                        CrtTarget target, std::size_t y, std::size_t x0,
                                        std::size_t x1) {
  std::uint8_t* dst = target.pixels + y * target.pitch;
  if (target.rgb24) {
    for (std::size_t x = x0; x < x1; ++x) {
      dst[x * 3] = encode[red[x]];
      dst[x * 3 + 1] = encode[green[x]];
      dst[x * 3 + 2] = encode[blue[x]];
    }
    return;
  }
  // ARGB is the value 0xAARRGGBB; RGBA is the bytes R G B A, the value 0xAABBGGRR where the
  // machine stores the low byte first.
  const bool argb = target.format == PixelFormat::Argb;
  if (argb || std::endian::native == std::endian::little) {
    pack(red + x0, green + x0, blue + x0, encode, argb ? 16 : 0, argb ? 0 : 16, x1 - x0,
         dst + x0 * 4);
  } else {
    for (std::size_t x = x0; x < x1; ++x) {
      const std::uint8_t p[4] = {encode[red[x]], encode[green[x]], encode[blue[x]], 0xFF};
      std::memcpy(dst + x * 4, p, 4);
    }
  }
}

// The glow across output columns [x0, x1), between the grid row's cell centres, into three
// planes `width` apart.
void glowSpan(const float* cell, const std::uint32_t* column, const float* columnWeight,
              std::size_t width, std::size_t x0, std::size_t x1, float* out) {
  for (std::size_t x = x0; x < x1; ++x) {
    const std::size_t left = column[x];
    const float w = columnWeight[x];
    for (std::size_t c = 0; c < 3; ++c) {
      out[c * width + x] = cell[left * 3 + c] * (1 - w) + cell[(left + 1) * 3 + c] * w;
    }
  }
}

// A range [first, end) of columns or rows; first >= end is none.
struct Span {
  std::size_t first = SIZE_MAX;
  std::size_t end = 0;
  bool empty() const { return first >= end; }
  void add(Span other) {
    first = std::min(first, other.first);
    end = std::max(end, other.end);
  }
};

// The output columns that take any of [first, last] among the `count` beginning at each one's
// entry of `starts`, which rise with the column.
Span reaching(const std::vector<std::uint32_t>& starts, std::size_t count, std::size_t first,
              std::size_t last) {
  const auto before = [&](std::uint32_t start) { return start + count <= first; };
  const auto within = [&](std::uint32_t start) { return start <= last; };
  return {static_cast<std::size_t>(std::partition_point(starts.begin(), starts.end(), before) -
                                   starts.begin()),
          static_cast<std::size_t>(std::partition_point(starts.begin(), starts.end(), within) -
                                   starts.begin())};
}

// For each of `outputs` pixels along one direction, the glow grid's cell before its centre and
// the weight of the one after, over a grid of `cells`.
void glowTaps(std::size_t outputs, std::size_t cells, std::vector<std::uint32_t>& cell,
              std::vector<float>& weight) {
  for (std::size_t i = 0; i < outputs; ++i) {
    const double at =
        (static_cast<double>(i) + 0.5) * static_cast<double>(cells) / static_cast<double>(outputs) -
        0.5;
    const double clamped = std::clamp(at, 0.0, static_cast<double>(cells - 1));
    cell[i] = static_cast<std::uint32_t>(std::min<double>(clamped, static_cast<double>(cells - 2)));
    weight[i] = static_cast<float>(clamped - cell[i]);
  }
}

}  // namespace

struct CrtLook::Tables {
  Tables(ImageSize output, CrtParameters parameters);
  double rowsPerScanline() const {
    return static_cast<double>(size.height) / static_cast<double>(scanlines);
  }
  void buildColumns(Columns& columns, std::size_t sourceWidth) const;
  void buildRows(Rows& rows, std::size_t sourceHeight) const;

  ImageSize size;
  CrtParameters parameters;
  std::size_t scanlines = Scanlines;
  double maskDepth = 0;
  Columns graphicsColumns;
  Columns textColumns;
  Rows graphicsRows;
  Rows textRows;
  std::vector<std::uint8_t> encode;   // linear light in 1/4095 steps to 8-bit
  std::array<float, 64> dacLinear{};  // a DAC value's light
  std::vector<float> stripes;         // the grille's share, +2 or -1, of every output value
  // The glow's coarse grid, resampled across the output's columns as rows need it; coarse rows
  // by output row.
  std::vector<std::uint32_t> glowRow;  // the grid row above each output row, and the weight
  std::vector<float> glowWeight;       // of the one below
  std::vector<std::uint32_t> glowColumn;
  std::vector<float> glowColumnWeight;
};

CrtLook::Tables::Tables(ImageSize output, CrtParameters chosen) : size(output), parameters(chosen) {
  // Below two rows a scanline the 400 lines' gaps cannot be drawn; the mode's 200 rows can,
  // as the lines a monitor that did not double-scan would show.
  scanlines = static_cast<double>(size.height) / Scanlines >= 2 ? Scanlines : Scanlines / 2;
  const double r = static_cast<double>(size.height) / Scanlines;
  // The grille is a pattern of the output's own columns; it shows only where a scanline of the
  // 400 has rows enough, and deepens as it has more.
  maskDepth = parameters.maskDepth * std::clamp((r - 2) / 2, 0.0, 1.0);
  buildColumns(graphicsColumns, platform::ScreenWidth);
  buildColumns(textColumns, TextPixelWidth);
  buildRows(graphicsRows, platform::ScreenHeight);
  buildRows(textRows, TextPixelHeight);

  encode.resize(EncodeSteps + 1);
  for (std::size_t i = 0; i <= EncodeSteps; ++i) {
    encode[i] = static_cast<std::uint8_t>(
        std::lround(linearToSrgb(static_cast<double>(i) / EncodeSteps) * 255));
  }

  for (std::size_t v = 0; v < dacLinear.size(); ++v) {
    dacLinear[v] =
        static_cast<float>(srgbToLinear(dacToByte(static_cast<std::uint8_t>(v)) / 255.0));
  }

  stripes.resize(size.width * 3);
  for (std::size_t x = 0; x < size.width; ++x) {
    for (std::size_t c = 0; c < 3; ++c) stripes[c * size.width + x] = x % 3 == c ? 2.0F : -1.0F;
  }

  glowRow.resize(size.height);
  glowWeight.resize(size.height);
  glowColumn.resize(size.width);
  glowColumnWeight.resize(size.width);
  glowTaps(size.width, GlowColumns, glowColumn, glowColumnWeight);
  glowTaps(size.height, GlowRows, glowRow, glowWeight);
}

std::shared_ptr<const CrtLook::Tables> CrtLook::makeTables(ImageSize output,
                                                           CrtParameters parameters) {
  return std::make_shared<const Tables>(output, parameters);
}

// What renderChanges keeps of the last picture it drew, and works out for the next.
struct CrtLook::Changes {
  bool drawn = false;
  std::uint8_t mode = 0;
  std::vector<std::uint32_t> colours;  // each source pixel's DAC colour, 6 bits a channel
  std::vector<float> lines;            // every source row resampled across: linear RGB planes
  std::vector<float> glowCells;
  // The output columns each source row's and each glow grid row's changes reach.
  std::vector<Span> lineSpans;
  std::array<Span, GlowRows> glowSpans;
  std::vector<std::int32_t> index;  // one output row as steps of the encoding table
};

CrtLook::CrtLook(CrtLook&&) noexcept = default;
CrtLook& CrtLook::operator=(CrtLook&&) noexcept = default;
CrtLook::~CrtLook() = default;

CrtLook::CrtLook(ImageSize output, CrtParameters parameters, unsigned threads)
    : CrtLook(makeTables(output, parameters), threads) {}

CrtLook::CrtLook(std::shared_ptr<const Tables> tables, unsigned threads)
    : CrtLook(std::move(tables), nullptr, threads) {
  if (workers_.size() > 1) {
    ownPool_ = std::make_unique<ThreadPool>(workers_.size() - 1);
    pool_ = ownPool_.get();
  }
}

CrtLook::CrtLook(ImageSize output, CrtParameters parameters, ThreadPool& pool, std::size_t members)
    : CrtLook(makeTables(output, parameters), &pool, std::min(members, pool.threads() + 1)) {}

CrtLook::CrtLook(std::shared_ptr<const Tables> tables, ThreadPool* pool, std::size_t members)
    : size_(tables->size), tables_(std::move(tables)), pool_(pool) {
  const std::size_t count =
      std::clamp<std::size_t>(members, 1, std::max<std::size_t>(1, size_.height));
  const std::size_t span = std::max(tables_->graphicsRows.span, tables_->textRows.span);
  workers_.resize(count);
  for (Worker& worker : workers_) {
    worker.lines.resize(span * size_.width * 3);
    worker.lineRow.assign(span, -1);
    worker.glow.resize(2 * size_.width * 3);
    worker.sum.resize(size_.width * 3);
    worker.index.resize(size_.width * 3);
  }
  // A few pieces a thread, so that one slowed by other work delays the picture little; each
  // piece starts its lines afresh.
  chunkRows_ = count == 1 ? std::max<std::size_t>(1, size_.height)
                          : std::max<std::size_t>(8, (size_.height + 4 * count - 1) / (4 * count));
  lights_.resize(platform::PaletteEntries * 4);
  glowCells_.resize(GlowRows * GlowColumns * 3);
}

std::size_t CrtLook::scanlines() const {
  return tables_->scanlines;
}

double CrtLook::rowsPerScanline() const {
  return tables_->rowsPerScanline();
}

double CrtLook::maskDepth() const {
  return tables_->maskDepth;
}

void CrtLook::Tables::buildColumns(Columns& columns, std::size_t sourceWidth) const {
  columns.sourceWidth = sourceWidth;
  const std::size_t width = size.width;
  if (width == 0) return;
  const double perColumn = static_cast<double>(sourceWidth) / static_cast<double>(width);
  // A pitch in source pixels: the 4:3 screen is 4/3 of its 400 scanlines wide.
  const double pitch = static_cast<double>(sourceWidth) * 3 / (4 * Scanlines);
  // The spot along the line, and a little of the output pixel's own width so that the edges
  // between source pixels never alias.
  const double sigma = std::hypot(parameters.softness * pitch, 0.3 * perColumn) + 1e-6;
  const double reach = 3 * sigma + perColumn;
  columns.taps = static_cast<std::size_t>(std::ceil(2 * reach)) + 2;
  columns.taps = std::min(columns.taps, sourceWidth);
  columns.first.resize(width);
  columns.weights.assign(width * columns.taps, 0.0F);
  for (std::size_t x = 0; x < width; ++x) {
    const double a = static_cast<double>(x) * perColumn;
    const double b = a + perColumn;
    const auto lowest = static_cast<std::int64_t>(std::floor(a - reach));
    const std::size_t first = static_cast<std::size_t>(
        std::clamp<std::int64_t>(lowest, 0, static_cast<std::int64_t>(sourceWidth - columns.taps)));
    columns.first[x] = static_cast<std::uint32_t>(first);
    double total = 0;
    std::vector<double> w(columns.taps);
    for (std::size_t k = 0; k < columns.taps; ++k) {
      const double i = static_cast<double>(first + k);
      w[k] = boxShare(a - i, b - i, sigma);
      total += w[k];
    }
    // The line's ends: what would fall beyond them is kept on it.
    for (std::size_t k = 0; k < columns.taps; ++k) {
      columns.weights[x * columns.taps + k] = static_cast<float>(total > 0 ? w[k] / total : 0);
    }
  }
}

void CrtLook::Tables::buildRows(Rows& rows, std::size_t sourceHeight) const {
  rows.sourceHeight = sourceHeight;
  const std::size_t height = size.height;
  rows.begin.assign(height + 1, 0);
  rows.taps.clear();
  rows.span = 1;
  if (height == 0) return;
  const double r = rowsPerScanline();
  const std::size_t lines = scanlines;
  // The lines a source row is drawn as (2 when double-scanned), or the source rows one line
  // is made of (the text mode's 400 rows on 200 lines), each with its share of the line.
  const std::size_t perRow = std::max<std::size_t>(1, lines / sourceHeight);
  const std::size_t perLine = std::max<std::size_t>(1, sourceHeight / lines);
  const auto share = static_cast<double>(perLine);
  // Where a scanline has too few rows its gap would beat against them: the spot gives way to
  // an even band as wide as the pitch, whose neighbours meet without a gap.
  const double gaps = smoothstep(1.5, 2.1, r);
  // The output pixel's own extent softens the spot a little more, against aliasing.
  const double pixelSpread = 0.3 / r;
  // The beam's centres sit on output rows' centres where the rows allow (at 2 or 4 rows a
  // scanline a gap then gets rows of its own), shifted by less than half a row.
  const double half = r / 2;
  const double shift = ((half - std::floor(half)) - 0.5) / r;
  std::array<double, 9> levels;
  for (std::size_t i = 0; i < levels.size(); ++i) levels[i] = static_cast<double>(i) / 8;

  for (std::size_t y = 0; y < height; ++y) {
    rows.begin[y] = static_cast<std::uint32_t>(rows.taps.size());
    const double t0 = static_cast<double>(y) / r;
    const double t1 = static_cast<double>(y + 1) / r;
    const double reach = 3 * std::hypot(parameters.brightSpot, pixelSpread) + 1;
    const auto firstLine = static_cast<std::int64_t>(std::max(0.0, std::floor(t0 - reach)));
    const auto lastLine = std::min<std::int64_t>(static_cast<std::int64_t>(std::ceil(t1 + reach)),
                                                 static_cast<std::int64_t>(lines) - 1);
    const auto up = static_cast<std::int64_t>(perRow);
    const auto down = static_cast<std::int64_t>(perLine);
    std::int64_t firstSource = -1;
    for (std::int64_t s0 = firstLine / up * down; s0 / down * up <= lastLine; ++s0) {
      std::array<double, 9> weight{};
      for (std::size_t p = 0; p < perRow; ++p) {
        const double line = static_cast<double>(s0 / down * up + static_cast<std::int64_t>(p));
        for (std::size_t i = 0; i < levels.size(); ++i) {
          const double spot =
              parameters.darkSpot + (parameters.brightSpot - parameters.darkSpot) * levels[i];
          const double sigma = std::hypot(spot, pixelSpread);
          const double centre = line + 0.5 + shift;
          const double beam = gaussianShare(t0 - centre, t1 - centre, sigma);
          const double band = std::max(0.0, std::min(t1, line + 1) - std::max(t0, line));
          weight[i] += (gaps * beam + (1 - gaps) * band) / (t1 - t0) / share;
        }
      }
      // Tails that would change no pixel by a step are left out.
      if (*std::max_element(weight.begin(), weight.end()) < 1e-3) continue;
      const std::array<double, 4> a = fitCubic(levels, weight);
      rows.taps.push_back({static_cast<std::uint32_t>(s0), static_cast<float>(a[0]),
                           static_cast<float>(a[1]), static_cast<float>(a[2]),
                           static_cast<float>(a[3])});
      if (firstSource < 0) firstSource = s0;
      rows.span = std::max<std::size_t>(rows.span, static_cast<std::size_t>(s0 - firstSource + 1));
    }
  }
  rows.begin[height] = static_cast<std::uint32_t>(rows.taps.size());
  // A thread steps through rows in order; one slot more keeps the next output row's first line.
  rows.span += 1;
}

const float* CrtLook::line(Worker& worker, const Columns& columns, std::size_t sourceRow) {
  const std::size_t slot = sourceRow % worker.lineRow.size();
  const std::size_t width = size_.width;
  float* out = worker.lines.data() + slot * width * 3;
  if (worker.lineRow[slot] == static_cast<std::int64_t>(sourceRow)) return out;
  worker.lineRow[slot] = static_cast<std::int64_t>(sourceRow);
  resampleRow(indexed_.pixels.data() + sourceRow * columns.sourceWidth, lights_.data(),
              columns.first.data(), columns.weights.data(), columns.taps, width, 0, width, out);
  return out;
}

void CrtLook::prepareGlow() {
  // Each cell is the mean light of the source pixels it covers.
  const std::size_t sw = indexed_.width;
  const std::size_t sh = indexed_.height;
  std::vector<float>& cells = glowCells_;
  std::fill(cells.begin(), cells.end(), 0.0F);
  const std::size_t cw = sw / GlowColumns;
  const std::size_t ch = sh / GlowRows;
  // Red, green and blue added at once, each in the order of the pixels.
  for (std::size_t y = 0; y < GlowRows * ch; ++y) {
    const std::uint8_t* src = indexed_.pixels.data() + y * sw;
    float* c = cells.data() + (y / ch) * GlowColumns * 3;
    for (std::size_t column = 0; column < GlowColumns; ++column, c += 3) {
      Light sum = {c[0], c[1], c[2], 0};
      for (std::size_t x = 0; x < cw; ++x, ++src) {
        Light colour;
        std::memcpy(&colour, lights_.data() + *src * 4, sizeof colour);
        sum += colour;
      }
      c[0] = sum[0];
      c[1] = sum[1];
      c[2] = sum[2];
    }
  }
  const float mean = 1.0F / static_cast<float>(cw * ch);
  for (float& v : cells) v *= mean;

  // Spread it both ways; what would spread beyond the screen's edge stays on it.
  const double sigma = tables_->parameters.glowSpread / (static_cast<double>(Scanlines) / GlowRows);
  const int radius = static_cast<int>(std::ceil(3 * sigma));
  std::vector<float> kernel(static_cast<std::size_t>(2 * radius + 1));
  for (int i = -radius; i <= radius; ++i) {
    kernel[static_cast<std::size_t>(i + radius)] =
        static_cast<float>(std::exp(-0.5 * i * i / (sigma * sigma)));
  }
  auto spread = [&](std::vector<float>& data, std::size_t count, std::size_t stride,
                    std::size_t lines, std::size_t lineStride) {
    std::vector<float> copy(count * 3);
    for (std::size_t l = 0; l < lines; ++l) {
      float* base = data.data() + l * lineStride;
      for (std::size_t i = 0; i < count; ++i) std::memcpy(&copy[i * 3], base + i * stride, 12);
      for (std::size_t i = 0; i < count; ++i) {
        float sum[3] = {0, 0, 0};
        float total = 0;
        for (int k = -radius; k <= radius; ++k) {
          const auto j = static_cast<std::int64_t>(i) + k;
          if (j < 0 || j >= static_cast<std::int64_t>(count)) continue;
          const float w = kernel[static_cast<std::size_t>(k + radius)];
          total += w;
          for (std::size_t c = 0; c < 3; ++c)
            sum[c] += w * copy[static_cast<std::size_t>(j) * 3 + c];
        }
        for (std::size_t c = 0; c < 3; ++c) base[i * stride + c] = sum[c] / total;
      }
    }
  };
  spread(cells, GlowColumns, 3, GlowRows, GlowColumns * 3);
  spread(cells, GlowRows, GlowColumns * 3, GlowColumns, 3);
}

const float* CrtLook::glowRow(Worker& worker, std::size_t row) {
  const std::size_t slot = row % 2;
  float* out = worker.glow.data() + slot * size_.width * 3;
  if (worker.glowRow[slot] == static_cast<std::int64_t>(row)) return out;
  worker.glowRow[slot] = static_cast<std::int64_t>(row);
  const Tables& tables = *tables_;
  glowSpan(glowCells_.data() + row * GlowColumns * 3, tables.glowColumn.data(),
           tables.glowColumnWeight.data(), size_.width, 0, size_.width, out);
  return out;
}

void CrtLook::finishSpan(Worker& worker, CrtTarget target, std::size_t y, std::size_t x0,
                         std::size_t x1) {
  const Tables& tables = *tables_;
  const std::size_t width = size_.width;
  const auto bloom = static_cast<float>(tables.parameters.bloom);
  const auto depth = static_cast<float>(tables.maskDepth);
  const float* glow0 = glowRow(worker, tables.glowRow[y]);
  const float* glow1 = glowRow(worker, tables.glowRow[y] + 1);
  const float w = tables.glowWeight[y];
  std::int32_t* index = worker.index.data();
  // The three planes' spans, or a whole row's planes as one run: the loop's vectors keep on
  // across them, which several runs' ends would cost.
  const std::size_t runs = x0 == 0 && x1 == width ? 1 : 3;
  const std::size_t length = runs == 1 ? 3 * width : x1 - x0;
  for (std::size_t c = 0; c < runs; ++c) {
    const std::size_t at = c * width + x0;
    finishRow(worker.sum.data() + at, glow0 + at, glow1 + at, tables.stripes.data() + at, 1 - bloom,
              bloom * (1 - w), bloom * w, depth, length, index + at);
  }
  storeRow(index, index + width, index + 2 * width, tables.encode.data(), target, y, x0, x1);
}

void CrtLook::renderRows(Worker& worker, const Columns& columns, const Rows& rows, CrtTarget target,
                         std::size_t firstRow, std::size_t endRow) {
  const std::size_t values = size_.width * 3;
  for (std::size_t y = firstRow; y < endRow; ++y) {
    float* sum = worker.sum.data();
    if (rows.begin[y] == rows.begin[y + 1]) std::fill(sum, sum + values, 0.0F);
    for (std::uint32_t t = rows.begin[y]; t < rows.begin[y + 1]; ++t) {
      const RowTap& tap = rows.taps[t];
      accumulate(line(worker, columns, tap.sourceRow), tap.a0, tap.a1, tap.a2, tap.a3, values,
                 t == rows.begin[y], sum);
    }
    finishSpan(worker, target, y, 0, size_.width);
  }
}

CrtLook::ModeTables CrtLook::prepare(const platform::Refresh& refresh) {
  indexRefresh(refresh, indexed_);
  const Tables& tables = *tables_;
  for (std::size_t i = 0; i < platform::PaletteEntries; ++i) {
    for (std::size_t c = 0; c < 3; ++c) {
      lights_[i * 4 + c] = tables.dacLinear[refresh.palette[i * 3 + c] & 63U];
    }
  }
  prepareGlow();
  if (refresh.mode == platform::GraphicsMode) return {tables.graphicsColumns, tables.graphicsRows};
  return {tables.textColumns, tables.textRows};
}

void CrtLook::render(const platform::Refresh& refresh, CrtTarget target) {
  if (size_.width == 0 || size_.height == 0) return;
  const ModeTables mode = prepare(refresh);
  for (Worker& worker : workers_) {
    std::fill(worker.lineRow.begin(), worker.lineRow.end(), -1);
    worker.glowRow = {-1, -1};
  }
  const std::size_t chunks = (size_.height + chunkRows_ - 1) / chunkRows_;
  std::atomic<std::size_t> next{0};
  const std::function<void(std::size_t)> job = [&](std::size_t member) {
    for (std::size_t chunk = next++; chunk < chunks; chunk = next++) {
      renderRows(workers_[member], mode.columns, mode.rows, target, chunk * chunkRows_,
                 std::min(size_.height, (chunk + 1) * chunkRows_));
    }
  };
  if (pool_ != nullptr && workers_.size() > 1) {
    pool_->share(workers_.size(), job);
  } else {
    job(0);
  }
}

void CrtLook::forgetChanges() {
  if (changes_) changes_->drawn = false;
}

CrtLook::RowRange CrtLook::renderChanges(const platform::Refresh& refresh, CrtTarget target) {
  const std::size_t width = size_.width;
  const std::size_t height = size_.height;
  if (width == 0 || height == 0) return {};
  const auto [columns, rows] = prepare(refresh);
  const Tables& tables = *tables_;
  if (!changes_) changes_ = std::make_unique<Changes>();
  Changes& changes = *changes_;
  const std::size_t values = width * 3;
  const std::size_t sourceWidth = indexed_.width;
  const std::size_t sourceHeight = indexed_.height;

  // A pixel's light changes only with its colour, whatever entry it is drawn in.
  std::array<std::uint32_t, platform::PaletteEntries> colour{};
  for (std::size_t i = 0; i < colour.size(); ++i) {
    colour[i] = (refresh.palette[i * 3] & 63U) | (refresh.palette[i * 3 + 1] & 63U) << 6 |
                (refresh.palette[i * 3 + 2] & 63U) << 12;
  }
  const std::uint8_t* pixels = indexed_.pixels.data();
  const bool whole = !changes.drawn || changes.mode != refresh.mode;
  if (whole) {
    changes.colours.resize(sourceWidth * sourceHeight);
    changes.lines.resize(sourceHeight * values);
    changes.lineSpans.assign(sourceHeight, Span{0, width});
    changes.glowSpans.fill(Span{0, width});
    for (std::size_t i = 0; i < changes.colours.size(); ++i) changes.colours[i] = colour[pixels[i]];
  } else {
    for (Span& span : changes.lineSpans) span = {};
    for (std::size_t s = 0; s < sourceHeight; ++s) {
      const std::uint8_t* src = pixels + s * sourceWidth;
      std::uint32_t* kept = changes.colours.data() + s * sourceWidth;
      std::size_t first = SIZE_MAX;
      std::size_t last = 0;
      for (std::size_t x = 0; x < sourceWidth; ++x) {
        const std::uint32_t now = colour[src[x]];
        if (now == kept[x]) continue;
        kept[x] = now;
        first = std::min(first, x);
        last = x;
      }
      if (first == SIZE_MAX) continue;
      changes.lineSpans[s] = reaching(columns.first, columns.taps, first, last);
    }
    for (std::size_t row = 0; row < GlowRows; ++row) {
      const float* now = glowCells_.data() + row * GlowColumns * 3;
      const float* kept = changes.glowCells.data() + row * GlowColumns * 3;
      std::size_t first = SIZE_MAX;
      std::size_t last = 0;
      for (std::size_t cell = 0; cell < GlowColumns; ++cell) {
        if (std::memcmp(now + cell * 3, kept + cell * 3, 12) == 0) continue;
        first = std::min(first, cell);
        last = cell;
      }
      if (first == SIZE_MAX) {
        changes.glowSpans[row] = {};
        continue;
      }
      // A column takes the cell at its left and the next one.
      changes.glowSpans[row] = reaching(tables.glowColumn, 2, first, last);
    }
  }
  changes.glowCells = glowCells_;
  Worker& worker = workers_.front();
  worker.glowRow = {-1, -1};
  changes.drawn = true;
  changes.mode = refresh.mode;

  for (std::size_t s = 0; s < sourceHeight; ++s) {
    const Span span = changes.lineSpans[s];
    if (span.empty()) continue;
    resampleRow(pixels + s * sourceWidth, lights_.data(), columns.first.data(),
                columns.weights.data(), columns.taps, width, span.first, span.end,
                changes.lines.data() + s * values);
  }
  Span written;
  float* sum = worker.sum.data();
  for (std::size_t y = 0; y < height; ++y) {
    Span span;
    for (std::uint32_t t = rows.begin[y]; t < rows.begin[y + 1]; ++t) {
      span.add(changes.lineSpans[rows.taps[t].sourceRow]);
    }
    span.add(changes.glowSpans[tables.glowRow[y]]);
    span.add(changes.glowSpans[tables.glowRow[y] + 1]);
    if (whole) span = {0, width};
    if (span.empty()) continue;
    if (rows.begin[y] == rows.begin[y + 1]) std::fill(sum, sum + values, 0.0F);
    for (std::uint32_t t = rows.begin[y]; t < rows.begin[y + 1]; ++t) {
      const RowTap& tap = rows.taps[t];
      const float* line = changes.lines.data() + tap.sourceRow * values;
      for (std::size_t c = 0; c < 3; ++c) {
        const std::size_t at = c * width + span.first;
        accumulate(line + at, tap.a0, tap.a1, tap.a2, tap.a3, span.end - span.first,
                   t == rows.begin[y], sum + at);
      }
    }
    finishSpan(worker, target, y, span.first, span.end);
    written.add({y, y + 1});
  }
  return written.empty() ? RowRange{} : RowRange{written.first, written.end};
}

void CrtLook::render(const platform::Refresh& refresh, RgbImage& out) {
  out.width = size_.width;
  out.height = size_.height;
  out.rgb.resize(size_.width * size_.height * 3);
  render(refresh, {out.rgb.data(), size_.width * 3, true});
}

}  // namespace picture
