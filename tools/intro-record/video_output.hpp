#pragma once
// A video at 70 frames a second, encoded by the system's ffmpeg, which reads raw frames from a
// pipe, already in its colour form (BT.709 4:2:0). No shell lies between: the file name reaches
// ffmpeg as one argument.

#include <chrono>
#include <deque>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "child_process.hpp"
#include "options.hpp"
#include "output.hpp"
#include "output_file.hpp"
#include "picture/refresh_image.hpp"
#include "picture/shared_crt_look.hpp"
#include "picture/thread_pool.hpp"
#include "tail_log.hpp"
#include "unique_fd.hpp"

namespace record {

// The full path of `program` on PATH, if it is there and can be run.
std::optional<std::string> findProgram(const std::string& program);

// ffmpeg's arguments (after the program name) for frames of `size` written to `path`;
// `streamed` when the output cannot seek (a pipe, a device).
std::vector<std::string> ffmpegArguments(VideoFormat format, picture::ImageSize size,
                                         const std::string& path, bool streamed = false);

// How long the encoder may take no frame, or take to finish after the last one, before it
// counts as hung: INTRO_RECORD_ENCODER_TIMEOUT seconds if set, else 30. Refuses (exit 2) a
// value that is no such number: plain decimal digits with an optional fraction, from 0.001 to
// 86400, and nothing around them.
std::chrono::milliseconds encoderTimeLimit();

class VideoOutput final : public Output {
 public:
  // Starts ffmpeg on the file: its temporary name, or the target itself when it is written in
  // place.
  // The frames are drawn on the pool's threads and sent in order; in the crt look where `crt`
  // (of `size`, and which other outputs may share) is given, else sharp.
  VideoOutput(const std::string& ffmpeg, OutputFile& file, VideoFormat format,
              picture::ImageSize size, SignalWatch& signals, picture::ThreadPool& pool,
              std::shared_ptr<picture::SharedCrtLook> crt = nullptr);
  VideoOutput(const VideoOutput&) = delete;
  VideoOutput& operator=(const VideoOutput&) = delete;
  // A run that fails leaves jobs queued, which draw with the crt look: they end first.
  ~VideoOutput() override;

  void refresh(const platform::Refresh& refresh) override;
  void finish(std::uint64_t refreshes) override;

 private:
  // Why the encoder took no more frames, once it has ended or been stopped.
  [[noreturn]] void encoderStopped();
  std::string encoderMessage();
  // What a job draws with and into; its storage goes from one frame to a later one.
  struct Frame {
    picture::RgbImage picture;      // the refresh drawn, or the crt look's picture
    std::vector<std::uint8_t> yuv;  // what the encoder gets
  };
  // Sends the oldest frame drawn to the encoder.
  void writeQueued();
  Frame spareFrame();

  OutputFile& file_;
  SignalWatch& signals_;
  picture::ThreadPool& pool_;
  picture::ImageSize size_;
  std::chrono::milliseconds limit_;
  TailLog log_;  // ffmpeg's standard error
  UniqueFd pipe_;
  std::optional<ChildProcess> encoder_;
  std::deque<std::future<Frame>> queue_;
  std::vector<Frame> spare_;                     // frames sent, kept for their storage
  std::shared_ptr<picture::SharedCrtLook> crt_;  // lends the pool's jobs a look each
};

}  // namespace record
