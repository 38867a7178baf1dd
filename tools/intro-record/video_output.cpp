#include "video_output.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "picture/image_scale.hpp"

extern char** environ;

namespace record {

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
      const std::string candidate = dir + "/" + program;
      if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    start = colon + 1;
  }
  return std::nullopt;
}

std::vector<std::string> ffmpegArguments(VideoFormat format, picture::ImageSize size,
                                         const std::string& path) {
  std::vector<std::string> args = {
      "-hide_banner", "-loglevel", "error", "-nostats",
      // Input: raw frames on standard input.
      "-f", "rawvideo", "-pix_fmt", "rgb24", "-video_size",
      std::to_string(size.width) + "x" + std::to_string(size.height), "-framerate", "70", "-i",
      "pipe:0",
      // RGB to the players' usual colour form, tagged so that they convert it back alike.
      "-vf", "scale=out_color_matrix=bt709:out_range=tv", "-pix_fmt", "yuv420p", "-colorspace",
      "bt709", "-color_primaries", "bt709", "-color_trc", "bt709"};
  if (format == VideoFormat::WebM) {
    args.insert(args.end(), {"-c:v", "libvpx-vp9", "-crf", "30", "-b:v", "0", "-deadline", "good",
                             "-cpu-used", "4", "-row-mt", "1", "-f", "webm"});
  } else {
    args.insert(args.end(),
                {"-c:v", "libx264", "-preset", "fast", "-crf", "16", "-tune", "animation"});
    if (format == VideoFormat::Mp4) {
      args.insert(args.end(), {"-movflags", "+faststart", "-f", "mp4"});
    } else {
      args.insert(args.end(), {"-f", "matroska"});
    }
  }
  // The temporary name has no telling extension, hence -f; -y because it exists already.
  args.insert(args.end(), {"-y", path});
  return args;
}

VideoOutput::~VideoOutput() {
  if (pid_ > 0) {
    if (pipe_ >= 0) ::close(pipe_);
    pipe_ = -1;
    ::kill(pid_, SIGTERM);
    reap();
  }
  if (pipe_ >= 0) ::close(pipe_);
  if (log_ != nullptr) std::fclose(log_);
}

bool VideoOutput::open(const std::string& ffmpeg, const std::string& path, VideoFormat format,
                       picture::ImageSize size, std::string& error) {
  // Created here so that a path that cannot be written is reported before the run.
  if (!file_.open(path, error) || !file_.close(error)) return false;
  size_ = size;
  log_ = std::tmpfile();
  int fds[2];
  if (log_ == nullptr || ::pipe2(fds, O_CLOEXEC) != 0) {
    error = "--video: " + std::string(std::strerror(errno));
    return false;
  }
  std::vector<std::string> args = ffmpegArguments(format, size, file_.temporaryPath());
  args.insert(args.begin(), ffmpeg);
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, fileno(log_), STDERR_FILENO);
  const int spawned = posix_spawn(&pid_, ffmpeg.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[0]);
  pipe_ = fds[1];
  // A frame is megabytes: a larger pipe lets each one go across in a few writes.
  ::fcntl(pipe_, F_SETPIPE_SZ, 1 << 20);
  if (spawned != 0) {
    pid_ = -1;
    error = "--video: cannot start " + ffmpeg + ": " + std::strerror(spawned);
    return false;
  }
  return true;
}

std::string VideoOutput::encoderMessage() const {
  if (log_ == nullptr) return {};
  std::string text;
  std::rewind(log_);
  char buffer[4096];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, log_)) > 0) text.append(buffer, n);
  // Its last line says why; one line of ours holds it.
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  const std::size_t newline = text.find_last_of('\n');
  if (newline != std::string::npos) text.erase(0, newline + 1);
  return text;
}

bool VideoOutput::reap() {
  if (pid_ <= 0) return status_ == 0;
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
  status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return status_ == 0;
}

void VideoOutput::refresh(const platform::Refresh& refresh) {
  picture::renderRefresh(refresh, picture_);
  picture::scaleSharp(picture_, size_, frame_);
  const std::uint8_t* data = frame_.rgb.data();
  std::size_t left = frame_.rgb.size();
  while (left > 0) {
    const ssize_t n = ::write(pipe_, data, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const std::string reason = std::strerror(errno);
      ::close(pipe_);
      pipe_ = -1;
      reap();
      const std::string message = encoderMessage();
      throw OutputFailure{file_.path() + ": ffmpeg stopped (" +
                          (message.empty() ? reason : message) + ")"};
    }
    data += n;
    left -= static_cast<std::size_t>(n);
  }
}

void VideoOutput::finish(std::uint64_t /*refreshes*/) {
  if (pipe_ >= 0) ::close(pipe_);
  pipe_ = -1;
  if (!reap()) {
    const std::string message = encoderMessage();
    throw OutputFailure{file_.path() + ": ffmpeg failed with code " + std::to_string(status_) +
                        (message.empty() ? "" : ": " + message)};
  }
}

void VideoOutput::commit() {
  std::string error;
  if (!file_.commit(error)) throw OutputFailure{error};
}

}  // namespace record
