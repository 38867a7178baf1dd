#pragma once
// Command line of intro-record.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "display/headless/headless_display.hpp"
#include "picture/crt_look.hpp"
#include "picture/image_scale.hpp"
#include "vga/refresh_clock.hpp"

namespace record {

// Refresh numbers such as "1,65-70,300".
class RefreshSelection {
 public:
  bool contains(std::uint64_t refresh) const;
  // Selects a refresh from 1 to `refresh`.
  bool selectsAnyUpTo(std::uint64_t refresh) const;
  bool empty() const { return ranges_.empty(); }
  void add(std::uint64_t first, std::uint64_t last) { ranges_.emplace_back(first, last); }

 private:
  std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges_;
};

// Throws Failure (exit 2) for a list that does not parse.
RefreshSelection parseSelection(std::string_view list);

// --screenshot R:FILE: refresh R (counted from 1) as one PNG.
struct Screenshot {
  std::uint64_t refresh;
  std::string path;
};

enum class VideoFormat : std::uint8_t { Mp4, WebM, Matroska };

inline constexpr std::size_t DefaultMovingScale = picture::ScreenPictureScale;  // GIF and video
inline constexpr std::size_t MaxScale = 12;
inline constexpr std::size_t MaxJobs = 256;
// The latest refresh a run may name: a week of refreshes at 70 a second. A run that long
// already fills any disk; past it a run practically never ends.
inline constexpr std::uint64_t MaxRefresh = 7ULL * 24 * 60 * 60 * vga::RefreshesPerSecond;

struct Options {
  std::vector<vga::ScheduledKey> keys;
  std::optional<std::uint64_t> refreshes;
  std::optional<std::string> packFile;  // played instead of the built-in content
  std::optional<std::string> rawFile;
  std::optional<std::string> pngDir;
  std::optional<RefreshSelection> select;
  std::vector<Screenshot> screenshots;
  std::optional<std::string> gifFile;
  std::optional<std::string> videoFile;
  VideoFormat videoFormat = VideoFormat::Mp4;  // --video-format, else the name's suffix
  std::optional<std::size_t> scale;
  std::optional<picture::Aspect> aspect;
  std::optional<picture::Look> look;
  std::optional<std::string> dumpDataDir;
  std::optional<std::size_t> jobs;  // threads that encode GIF and PNG pictures; all cores if unset
  bool help = false;
  bool version = false;

  // Picture size of the GIF and the video: the 256-colour mode's, scaled; the text mode fills
  // the same picture, as it filled the same screen.
  picture::ImageSize movingSize() const {
    return picture::screenSize(scale.value_or(DefaultMovingScale),
                               aspect.value_or(picture::Aspect::FourThree));
  }
  // The run's length in refreshes when it is known before the run: the refresh limit, or
  // where the script's exit key ends the run, whichever comes first. Every run that
  // parseOptions accepts has one.
  std::optional<std::uint64_t> expectedRefreshes() const;

  bool recordsAnything() const {
    return rawFile || pngDir || !screenshots.empty() || gifFile || videoFile;
  }
  // PNGs stay the exact pictures unless a scale, an aspect or a look is asked for.
  bool scalesPngs() const { return scale.has_value() || aspect.has_value() || look.has_value(); }
};

// Throws Failure (exit 2) with a message naming the option that is wrong.
Options parseOptions(const std::vector<std::string_view>& args);

std::string usage();

}  // namespace record
