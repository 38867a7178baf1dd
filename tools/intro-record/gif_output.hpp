#pragma once
// Animated GIF of the run. GIF delays count hundredths of a second and viewers slow down
// delays under 2, so every second refresh is kept for two refreshes' time (35 pictures a
// second) and the delays follow the true time, rounded, so that they add up to it.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "output.hpp"
#include "pending_file.hpp"
#include "picture/image_scale.hpp"
#include "picture/refresh_image.hpp"

struct GifFileType;

namespace record {

inline constexpr std::uint64_t RefreshesPerSecond = 70;

// Time after `refreshes` refreshes in hundredths of a second, rounded to the nearest.
constexpr std::uint64_t gifTime(std::uint64_t refreshes) {
  return (refreshes * 100 + RefreshesPerSecond / 2) / RefreshesPerSecond;
}

// GIF pictures of a run of `refreshes` refreshes: every second one, an odd last refresh
// joining the picture before it.
constexpr std::uint64_t gifFrameCount(std::uint64_t refreshes) {
  return refreshes < 2 ? refreshes : refreshes / 2;
}

class GifOutput final : public Output {
 public:
  GifOutput() = default;
  GifOutput(const GifOutput&) = delete;
  GifOutput& operator=(const GifOutput&) = delete;
  ~GifOutput() override;

  // size: the picture every refresh is stretched to.
  bool open(const std::string& path, picture::ImageSize size, std::string& error);
  void refresh(const platform::Refresh& refresh) override;
  void finish(std::uint64_t refreshes) override;
  void commit() override;

 private:
  using Colours = std::array<std::uint8_t, 768>;  // 8-bit (red, green, blue) per entry

  struct Frame {
    bool used = false;
    std::uint64_t start = 0;  // refreshes shown before it
    std::vector<std::uint8_t> pixels;
    Colours colours{};
  };

  void capture(const platform::Refresh& refresh, Frame& frame);
  // Writes the frame, shown until `end` refreshes have passed.
  void write(const Frame& frame, std::uint64_t end);
  [[noreturn]] void fail(const std::string& what) const;

  PendingFile file_;
  picture::ImageSize size_;
  GifFileType* gif_ = nullptr;
  bool started_ = false;
  Colours global_{};
  Frame current_;  // the newest picture, its second refresh still to come
  Frame pending_;  // complete, written once it is known whether the run ends after it
  Frame shown_;    // what the GIF shows so far: later pictures only store what changed
  picture::IndexedImage indexed_;
};

}  // namespace record
