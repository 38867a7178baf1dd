#pragma once
// Command line of intro-record.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "display/headless/headless_display.hpp"
#include "picture/image_scale.hpp"

namespace record {

// Refresh numbers such as "1,65-70,300".
class RefreshSelection {
 public:
  bool contains(std::uint64_t refresh) const;
  bool empty() const { return ranges_.empty(); }
  void add(std::uint64_t first, std::uint64_t last) { ranges_.emplace_back(first, last); }

 private:
  std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges_;
};

// Empty error when the list parsed.
std::optional<RefreshSelection> parseSelection(std::string_view list, std::string& error);

// --screenshot R:FILE: refresh R (counted from 1) as one PNG.
struct Screenshot {
  std::uint64_t refresh;
  std::string path;
};

enum class VideoFormat : std::uint8_t { Mp4, WebM, Matroska };

inline constexpr std::size_t DefaultMovingScale = 4;  // GIF and video
inline constexpr std::size_t MaxScale = 12;

struct Options {
  std::vector<vga::ScheduledKey> keys;
  std::optional<std::uint64_t> refreshes;
  std::optional<std::string> rawFile;
  std::optional<std::string> pngDir;
  std::optional<RefreshSelection> select;
  std::vector<Screenshot> screenshots;
  std::optional<std::string> gifFile;
  std::optional<std::string> videoFile;
  VideoFormat videoFormat = VideoFormat::Mp4;
  std::optional<std::size_t> scale;
  std::optional<picture::Aspect> aspect;
  std::optional<std::string> dumpDataDir;
  bool help = false;

  // Picture size of the GIF and the video: the 256-colour mode's, scaled; the text mode fills
  // the same picture, as it filled the same screen.
  picture::ImageSize movingSize() const {
    return picture::displaySize({platform::ScreenWidth, platform::ScreenHeight},
                                scale.value_or(DefaultMovingScale),
                                aspect.value_or(picture::Aspect::FourThree));
  }
  // PNGs stay the exact pictures unless a scale or an aspect is asked for.
  bool scalesPngs() const { return scale.has_value() || aspect.has_value(); }
};

struct ParseResult {
  Options options;
  std::string error;  // empty when the command line parsed
};

ParseResult parseOptions(const std::vector<std::string_view>& args);

std::string usage();

}  // namespace record
