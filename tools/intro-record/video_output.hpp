#pragma once
// A video at 70 frames a second, encoded by the system's ffmpeg, which reads raw RGB frames
// from a pipe. No shell lies between: the file name reaches ffmpeg as one argument.

#include <sys/types.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "options.hpp"
#include "output.hpp"
#include "pending_file.hpp"
#include "picture/refresh_image.hpp"

namespace record {

// The full path of `program` on PATH, if it is there and can be run.
std::optional<std::string> findProgram(const std::string& program);

// ffmpeg's arguments (after the program name) for frames of `size` written to `path`.
std::vector<std::string> ffmpegArguments(VideoFormat format, picture::ImageSize size,
                                         const std::string& path);

class VideoOutput final : public Output {
 public:
  VideoOutput() = default;
  VideoOutput(const VideoOutput&) = delete;
  VideoOutput& operator=(const VideoOutput&) = delete;
  ~VideoOutput() override;

  // Starts ffmpeg; it writes under the temporary name.
  bool open(const std::string& ffmpeg, const std::string& path, VideoFormat format,
            picture::ImageSize size, std::string& error);
  void refresh(const platform::Refresh& refresh) override;
  void finish(std::uint64_t refreshes) override;
  void commit() override;

 private:
  // Waits for ffmpeg; true when it ended well.
  bool reap();
  std::string encoderMessage() const;

  PendingFile file_;
  picture::ImageSize size_;
  pid_t pid_ = -1;
  int pipe_ = -1;
  std::FILE* log_ = nullptr;  // ffmpeg's standard error
  int status_ = 0;
  picture::RgbImage picture_;
  picture::RgbImage frame_;
};

}  // namespace record
