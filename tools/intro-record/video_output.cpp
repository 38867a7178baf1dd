#include "video_output.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "descriptor_io.hpp"
#include "echo/printable.hpp"
#include "failure.hpp"
#include "picture/video_frame.hpp"
#include "signal_watch.hpp"
#include "vga/kept_refresh.hpp"
#include "vga/refresh_clock.hpp"

namespace record {
namespace {

// Enough for the reasons an encoder gives, bounded whatever it writes.
constexpr std::size_t LogKept = 4096;

std::string inSeconds(std::chrono::milliseconds time) {
  char text[32];
  std::snprintf(text, sizeof text, "%g s", static_cast<double>(time.count()) / 1000.0);
  return text;
}

}  // namespace

std::optional<std::string> findProgram(const std::string& program) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return std::nullopt;
  const std::string dirs(path);
  std::size_t start = 0;
  while (start <= dirs.size()) {
    std::size_t colon = dirs.find(':', start);
    if (colon == std::string::npos) colon = dirs.size();
    const std::string dir = dirs.substr(start, colon - start);
    if (!dir.empty()) {
      // A folder of that name is searchable, not runnable: the search goes on past it.
      const std::string candidate = dir + "/" + program;
      struct stat st {};
      if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
          ::access(candidate.c_str(), X_OK) == 0) {
        return candidate;
      }
    }
    start = colon + 1;
  }
  return std::nullopt;
}

std::vector<std::string> ffmpegArguments(VideoFormat format, picture::ImageSize size,
                                         const std::string& path, bool streamed) {
  std::vector<std::string> args = {
      "-hide_banner", "-loglevel", "error", "-nostats",
      // Input: raw frames on standard input, already in the players' usual colour form
      // (BT.709, studio range, 4:2:0), so ffmpeg converts nothing; tagged so that players
      // convert them back alike.
      "-f", "rawvideo", "-pix_fmt", "yuv420p", "-color_range", "tv", "-colorspace", "bt709",
      "-video_size", std::to_string(size.width) + "x" + std::to_string(size.height), "-framerate",
      std::to_string(vga::RefreshesPerSecond), "-i", "pipe:0", "-pix_fmt", "yuv420p",
      "-color_range", "tv", "-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc",
      "bt709"};
  if (format == VideoFormat::WebM) {
    args.insert(args.end(), {"-c:v", "libvpx-vp9", "-crf", "30", "-b:v", "0", "-deadline", "good",
                             "-cpu-used", "4", "-row-mt", "1", "-f", "webm"});
  } else {
    args.insert(args.end(),
                {"-c:v", "libx264", "-preset", "fast", "-crf", "16", "-tune", "animation"});
    if (format == VideoFormat::Mp4) {
      // An MP4 that cannot be rewritten at its end is written in fragments instead.
      args.insert(
          args.end(),
          {"-movflags", streamed ? "frag_keyframe+empty_moov+default_base_moof" : "+faststart",
           "-f", "mp4"});
    } else {
      args.insert(args.end(), {"-f", "matroska"});
    }
  }
  // The temporary name has no telling extension, hence -f; -y because it exists already.
  args.insert(args.end(), {"-y", path});
  return args;
}

std::chrono::milliseconds encoderTimeLimit() {
  constexpr std::chrono::milliseconds Default{30'000};
  const char* text = std::getenv("INTRO_RECORD_ENCODER_TIMEOUT");
  if (text == nullptr || *text == '\0') return Default;
  const std::string_view value(text);
  // Digits and a fraction, as the command line's numbers: no sign, exponent, hex or blanks.
  const bool plain = std::all_of(value.begin(), value.end(),
                                 [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
  double seconds = 0;
  const auto [end, error] =
      std::from_chars(value.data(), value.data() + value.size(), seconds, std::chars_format::fixed);
  // A mistyped limit must not quietly become the default, nor "0" or "inf" a run that hangs.
  if (!plain || error != std::errc{} || end != value.data() + value.size() || !(seconds >= 0.001) ||
      seconds > 86'400) {
    refuse("INTRO_RECORD_ENCODER_TIMEOUT: " + echo::quoted(text) +
           " is not a number of seconds from 0.001 to 86400");
  }
  return std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
}

VideoOutput::VideoOutput(const std::string& ffmpeg, OutputFile& file, VideoFormat format,
                         picture::ImageSize size, SignalWatch& signals, picture::ThreadPool& pool,
                         std::shared_ptr<picture::SharedCrtLook> crt)
    : file_(file),
      signals_(signals),
      pool_(pool),
      size_(size),
      limit_(encoderTimeLimit()),
      log_(LogKept),
      crt_(std::move(crt)) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) refuse(file_.label() + ": " + reason(errno));
  const UniqueFd readEnd(fds[0]);
  pipe_.reset(fds[1]);
  // A frame is megabytes: a larger pipe lets each one go across in a few writes.
  ::fcntl(pipe_.get(), F_SETPIPE_SZ, 1 << 20);
  ::fcntl(pipe_.get(), F_SETFL, ::fcntl(pipe_.get(), F_GETFL) | O_NONBLOCK);
  const UniqueFd null(::open("/dev/null", O_WRONLY | O_CLOEXEC));
  const bool inPlace = file_.inPlace();
  const std::vector<std::string> args =
      ffmpegArguments(format, size, inPlace ? "pipe:1" : file_.temporaryPath(), inPlace);
  encoder_.emplace(
      ffmpeg, args,
      ChildProcess::Streams{readEnd.get(), inPlace ? file_.fd() : null.get(), log_.writeEnd()});
  log_.closeWriteEnd();
}

std::string VideoOutput::encoderMessage() {
  std::string text = log_.text();
  // Its last line says why; one line of ours holds it.
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  const std::size_t newline = text.find_last_of('\n');
  const bool whole = newline != std::string::npos || !log_.cut();
  if (newline != std::string::npos) text.erase(0, newline + 1);
  return (whole ? "" : "...") + echo::printable(text);
}

void VideoOutput::encoderStopped() {
  pipe_.reset();
  const std::optional<int> code = encoder_->wait(limit_, &signals_);
  if (!code) {
    encoder_->stop();
    const std::string message = encoderMessage();
    fail(file_.label() + ": ffmpeg stopped reading before the last frame and did not end within " +
         inSeconds(limit_) + "; it was stopped" + (message.empty() ? "" : ": " + message));
  }
  const std::string message = encoderMessage();
  fail(file_.label() + ": ffmpeg ended before the last frame" +
       (message.empty() ? " (exit code " + std::to_string(*code) + ")" : ": " + message));
}

VideoOutput::~VideoOutput() {
  for (std::future<Frame>& frame : queue_) {
    if (frame.valid()) frame.wait();
  }
}

VideoOutput::Frame VideoOutput::spareFrame() {
  if (spare_.empty()) return {};
  Frame frame = std::move(spare_.back());
  spare_.pop_back();
  return frame;
}

void VideoOutput::refresh(const platform::Refresh& refresh) {
  // The refresh's bytes are the display's, valid only during this call: the job keeps a copy.
  auto kept = std::make_shared<const vga::KeptRefresh>(refresh);
  queue_.push_back(
      pool_.submit([kept, size = size_, crt = crt_.get(), frame = spareFrame()]() mutable {
        const platform::Refresh copy = kept->view();
        if (crt != nullptr) {
          crt->render(copy, frame.picture);
          picture::toVideoFrame(frame.picture, frame.yuv);
        } else {
          picture::renderRefresh(copy, frame.picture);
          picture::sharpVideoFrame(frame.picture, size, frame.yuv);
        }
        return std::move(frame);
      }));
  while (queue_.size() > 2 * pool_.jobs()) writeQueued();
}

void VideoOutput::writeQueued() {
  Frame frame = queue_.front().get();
  queue_.pop_front();
  const int error = writeAll(pipe_.get(), frame.yuv.data(), frame.yuv.size(), &signals_, limit_);
  if (error == ETIMEDOUT) {
    encoder_->stop();
    fail(file_.label() + ": ffmpeg took no frame for " + inSeconds(limit_) + " and was stopped");
  }
  if (error != 0) encoderStopped();
  spare_.push_back(std::move(frame));
}

void VideoOutput::finish(std::uint64_t /*refreshes*/) {
  while (!queue_.empty()) writeQueued();
  pipe_.reset();
  const std::optional<int> code = encoder_->wait(limit_, &signals_);
  if (!code) {
    encoder_->stop();
    fail(file_.label() + ": ffmpeg did not finish within " + inSeconds(limit_) +
         " of the last frame and was stopped");
  }
  if (*code != 0) {
    const std::string message = encoderMessage();
    fail(file_.label() + ": ffmpeg failed with code " + std::to_string(*code) +
         (message.empty() ? "" : ": " + message));
  }
  if (!file_.inPlace()) {
    struct stat st {};
    if (::stat(file_.temporaryPath().c_str(), &st) != 0)
      fail(file_.label() + ": ffmpeg left no file");
    if (st.st_size == 0) fail(file_.label() + ": ffmpeg wrote nothing");
  }
  file_.finish();
}

}  // namespace record
