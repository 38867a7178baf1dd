#pragma once
// Animated GIF of the run. GIF delays count hundredths of a second and viewers slow down
// delays under 2, so every second refresh is kept for two refreshes' time (35 pictures a
// second) and the delays follow the true time, rounded, so that they add up to it.

#include <array>
#include <cstdint>
#include <deque>
#include <exception>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "output.hpp"
#include "output_file.hpp"
#include "picture/image_scale.hpp"
#include "picture/thread_pool.hpp"
#include "vga/refresh_clock.hpp"

struct GifFileType;

namespace record {

// Time after `refreshes` refreshes in hundredths of a second, rounded to the nearest.
constexpr std::uint64_t gifTime(std::uint64_t refreshes) {
  constexpr auto PerSecond = static_cast<std::uint64_t>(vga::RefreshesPerSecond);
  return (refreshes * 100 + PerSecond / 2) / PerSecond;
}

class GifOutput final : public Output {
 public:
  // size: the picture every refresh is stretched to. The pictures are compressed on the
  // pool's threads and written in order.
  GifOutput(OutputFile& file, picture::ImageSize size, picture::ThreadPool& pool);
  GifOutput(const GifOutput&) = delete;
  GifOutput& operator=(const GifOutput&) = delete;
  ~GifOutput() override;

  void refresh(const platform::Refresh& refresh) override;
  void finish(std::uint64_t refreshes) override;

  using Colours = std::array<std::uint8_t, 768>;  // 8-bit (red, green, blue) per entry

  struct Frame {
    std::uint64_t start = 0;  // refreshes shown before it
    std::vector<std::uint8_t> pixels;
    Colours colours{};
  };

 private:
  using FramePtr = std::shared_ptr<const Frame>;
  // A picture being made from its refresh on the pool's threads.
  struct Picture {
    std::uint64_t start = 0;  // refreshes shown before it
    std::shared_future<FramePtr> frame;
    bool valid() const { return frame.valid(); }
  };

  // A picture whose compressed image is on its way.
  struct Queued {
    int delay;  // hundredths of a second
    std::future<std::vector<std::uint8_t>> image;
  };

  Picture capture(const platform::Refresh& refresh);
  // Queues the picture, shown until `end` refreshes have passed.
  void write(const Picture& picture, std::uint64_t end);
  // Writes the oldest queued picture: its delay, then its image.
  void writeQueued();
  // A giflib call for `step` failed: throws what the file's writer threw, or a Failure naming
  // the step and giflib's reason.
  [[noreturn]] void giflibFailed(const std::string& step) const;
  static int writeBytes(GifFileType* gif, const unsigned char* data, int length);

  OutputFile& file_;
  picture::ImageSize size_;
  picture::ThreadPool& pool_;
  GifFileType* gif_ = nullptr;
  std::exception_ptr writeError_;  // held across giflib, which is C
  bool discarding_ = false;
  bool started_ = false;
  std::shared_ptr<const Colours> global_;
  Picture current_;  // the newest picture, its second refresh still to come
  Picture pending_;  // complete, written once it is known whether the run ends after it
  Picture shown_;    // what the GIF shows so far: later pictures only store what changed
  std::deque<Queued> queue_;
};

}  // namespace record
