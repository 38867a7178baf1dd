#pragma once
// The VGA monitor's picture: the refresh drawn as the beam of a CRT draws it, at one output
// size. The 320 x 200 mode was double-scanned, so both modes fill 400 scanlines; each is a
// glowing line whose spot widens with its brightness, seen through a fine aperture grille.
// Where the output is too short for 400 lines with gaps, the mode's 200 rows are the lines.
// Light is added up in linear light and the beam's energy is held constant, so the picture is
// as bright on average as the sharp one. Everything that depends only on the output size is
// worked out once, into tables that every look of that size may share.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "picture/colour.hpp"
#include "picture/refresh_image.hpp"
#include "platform/refresh.hpp"

namespace picture {

enum class Look : std::uint8_t {
  Sharp,  // square-edged pixels, as the sharp scaling draws them
  Crt,    // the monitor's scanlines and mask
};

inline constexpr std::size_t Scanlines = 400;

// Widths are in scanline pitches (the distance between two scanlines' centres), so that the
// look is the same at any output size.
struct CrtParameters {
  double darkSpot = 0.24;    // vertical spread (sigma) of a black line's spot
  double brightSpot = 0.36;  // ... and of a full-brightness one: it nearly fills the gap
  double softness = 0.33;    // spread of the spot along the line
  double maskDepth = 0.45;   // the grille's depth where the output has 4 rows a scanline or more
  double bloom = 0.06;       // share of the light that the glass spreads into a wide glow
  double glowSpread = 8.0;   // spread of that glow
};

// The memory a picture is written into: 3-byte RGB, or 32-bit pixels in `format`.
struct CrtTarget {
  std::uint8_t* pixels;
  std::size_t pitch;  // bytes from one row to the next
  bool rgb24;
  PixelFormat format = PixelFormat::Argb;
};

class ThreadPool;

class CrtLook {
 public:
  // What depends only on the output size and the parameters. Working it out takes longer than
  // drawing a picture, so looks that draw at once or one after another share it; it is never
  // changed once made, so any thread may read it.
  struct Tables;
  static std::shared_ptr<const Tables> makeTables(ImageSize output, CrtParameters parameters = {});

  // `threads` threads draw rows at once (at least one: the caller's); the others are the
  // look's own, and wait between pictures for its lifetime.
  explicit CrtLook(ImageSize output, CrtParameters parameters = {}, unsigned threads = 1);
  // The same, with tables made before: each picture is the one a look made anew draws.
  explicit CrtLook(std::shared_ptr<const Tables> tables, unsigned threads = 1);
  // Draws rows on the caller and on up to `members` - 1 of `pool`'s threads, those that are
  // free when a picture starts; the pool must outlive the look.
  CrtLook(ImageSize output, CrtParameters parameters, ThreadPool& pool, std::size_t members);
  CrtLook(CrtLook&&) noexcept;
  CrtLook& operator=(CrtLook&&) noexcept;
  ~CrtLook();

  ImageSize size() const { return size_; }
  const std::shared_ptr<const Tables>& tables() const { return tables_; }

  // Writes the whole output (size()), each pixel once.
  void render(const platform::Refresh& refresh, CrtTarget target);
  void render(const platform::Refresh& refresh, RgbImage& out);

  // The output rows renderChanges wrote: [first, end), empty where none changed.
  struct RowRange {
    std::size_t first = 0;
    std::size_t end = 0;
  };
  // The picture render() draws, written only where it differs from the one this call drew last:
  // `target` must hold that picture, unchanged. The first call, and any after forgetChanges() or
  // in another mode, writes the whole output. It keeps the last picture's light (about 20 bytes
  // for each output pixel), and draws on the caller's thread alone.
  RowRange renderChanges(const platform::Refresh& refresh, CrtTarget target);
  // The next renderChanges writes the whole output: the target no longer holds its last picture.
  void forgetChanges();

  // The lines drawn: the 400 scanlines where they have two output rows each or more, else
  // the mode's 200 rows, so that the gaps between lines still show (the mask does not).
  std::size_t scanlines() const;
  // Rows of output per line drawn: where it is under about two, neither the gaps between
  // lines nor the mask can be shown without beating against the output's rows.
  double rowsPerScanline() const;
  double maskDepth() const;

 private:
  // One mode's horizontal resampling: `taps` weights per output column.
  struct Columns {
    std::size_t sourceWidth = 0;
    std::size_t taps = 0;
    std::vector<std::uint32_t> first;
    std::vector<float> weights;  // size().width * taps
  };
  // A source row's share of an output row: its weight as a cubic in the row's linear light,
  // since the spot widens with brightness.
  struct RowTap {
    std::uint32_t sourceRow;
    float a0, a1, a2, a3;
  };
  struct Rows {
    std::size_t sourceHeight = 0;
    std::vector<std::uint32_t> begin;  // size().height + 1 offsets into taps
    std::vector<RowTap> taps;
    std::size_t span = 1;  // the most source rows one output row reaches
  };
  // What one thread draws rows with. Its caches are keyed by source row and glow row, so it
  // may take any rows in any order. A row of light is three planes, red, green and blue, of
  // size().width values each, so that every step runs along the row a vector at a time.
  struct Worker {
    std::vector<float> lines;  // ring of horizontally resampled source rows, linear RGB
    std::vector<std::int64_t> lineRow;
    std::vector<float> glow;  // two rows of the glow across the output's columns
    std::array<std::int64_t, 2> glowRow{-1, -1};
    std::vector<float> sum;           // one output row, linear RGB
    std::vector<std::int32_t> index;  // ... as steps of the encoding table
  };
  CrtLook(std::shared_ptr<const Tables> tables, ThreadPool* pool, std::size_t members);

  struct Changes;
  // The mode's resampling, for a refresh whose indices, colours and glow are worked out.
  struct ModeTables {
    const Columns& columns;
    const Rows& rows;
  };
  ModeTables prepare(const platform::Refresh& refresh);
  // Columns [x0, x1) of output row y from the light of its lines in worker.sum.
  void finishSpan(Worker& worker, CrtTarget target, std::size_t y, std::size_t x0, std::size_t x1);
  void renderRows(Worker& worker, const Columns& columns, const Rows& rows, CrtTarget target,
                  std::size_t firstRow, std::size_t endRow);
  const float* line(Worker& worker, const Columns& columns, std::size_t sourceRow);
  const float* glowRow(Worker& worker, std::size_t row);
  void prepareGlow();

  ImageSize size_;
  std::shared_ptr<const Tables> tables_;
  std::vector<Worker> workers_;  // one for each thread that may draw at once
  std::unique_ptr<ThreadPool> ownPool_;
  ThreadPool* pool_ = nullptr;  // the threads beside the caller's, if any
  std::size_t chunkRows_ = 1;   // rows a thread takes at a time

  // Per refresh.
  IndexedImage indexed_;
  std::vector<float> lights_;         // the palette in linear light, a colour four floats apart
  std::vector<float> glowCells_;      // the glow at a coarse grid: its rows x columns x 3
  std::unique_ptr<Changes> changes_;  // what renderChanges keeps
};

}  // namespace picture
