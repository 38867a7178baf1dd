#include "files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "packer.hpp"

namespace packer {
namespace {

[[noreturn]] void systemError(const std::string& path, const std::string& doing = "") {
  throw PackError(path + ": " + doing + std::strerror(errno));
}

[[noreturn]] void folderError(const std::string& path) {
  throw PackError(path + ": is a folder, not a file");
}

bool writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Holds back the signals that end a run while the temporary file exists; one that arrives
// meanwhile is delivered when the holder goes, after the temporary file is gone.
class EndingSignalsHeld {
 public:
  EndingSignalsHeld() {
    sigemptyset(&held_);
    for (int s : Signals) sigaddset(&held_, s);
    sigprocmask(SIG_BLOCK, &held_, &before_);
  }
  EndingSignalsHeld(const EndingSignalsHeld&) = delete;
  EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;
  ~EndingSignalsHeld() { sigprocmask(SIG_SETMASK, &before_, nullptr); }

  // A held signal is waiting that will end the program once let through.
  bool endingSignalWaits() const {
    sigset_t waiting;
    if (sigpending(&waiting) != 0) return false;
    for (int s : Signals) {
      struct sigaction action {};
      if (sigismember(&waiting, s) != 1 || sigismember(&before_, s) == 1) continue;
      if (sigaction(s, nullptr, &action) == 0 && action.sa_handler != SIG_IGN) return true;
    }
    return false;
  }

 private:
  static constexpr std::array<int, 4> Signals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
  sigset_t held_{};
  sigset_t before_{};
};

// Created exclusively beside the target, so it never takes over an existing file; removed
// unless committed.
class TemporaryFile {
 public:
  explicit TemporaryFile(const std::string& target) : target_(target), name_(target + ".XXXXXX") {
    fd_ = ::mkstemp(name_.data());
    if (fd_ < 0) {
      name_.clear();
      systemError(target_);
    }
    // mkstemp makes the file private; the output gets the permissions of any new file.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    if (::fchmod(fd_, 0666 & ~mask) != 0) systemError(target_);
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!name_.empty()) ::unlink(name_.c_str());
  }

  void write(std::string_view text) {
    if (!writeAll(fd_, text)) systemError(target_);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) systemError(target_);
  }

  void commit() {
    if (::rename(name_.c_str(), target_.c_str()) != 0) systemError(target_);
    name_.clear();
  }

 private:
  std::string target_;
  std::string name_;
  int fd_ = -1;
};

}  // namespace

InputFile openInput(const std::string& path) {
  InputFile file(std::fopen(path.c_str(), "rb"));
  if (!file) systemError(path, "cannot be opened: ");
  struct stat status {};
  if (::fstat(::fileno(file.get()), &status) == 0 && S_ISDIR(status.st_mode)) folderError(path);
  return file;
}

std::string readText(const std::string& path) {
  const InputFile file = openInput(path);
  std::string text;
  std::array<char, 65536> chunk{};
  std::size_t n = 0;
  while ((n = std::fread(chunk.data(), 1, chunk.size(), file.get())) > 0)
    text.append(chunk.data(), n);
  if (std::ferror(file.get())) systemError(path, "cannot be read: ");
  return text;
}

void checkOutputTarget(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) folderError(path);
}

void writeOutput(const std::string& path, std::string_view text) {
  struct stat status {};
  if (::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
    if (S_ISDIR(status.st_mode)) folderError(path);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) systemError(path);
    const bool written = writeAll(fd, text);
    const int writeErrno = errno;
    const bool closed = ::close(fd) == 0;
    if (!written) errno = writeErrno;
    if (!written || !closed) systemError(path);
    return;
  }
  const EndingSignalsHeld held;
  TemporaryFile temporary(path);
  temporary.write(text);
  if (held.endingSignalWaits()) throw PackError(path + ": interrupted, nothing written");
  temporary.commit();
}

}  // namespace packer
