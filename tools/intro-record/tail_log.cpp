#include "tail_log.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "failure.hpp"

namespace record {

TailLog::TailLog(std::size_t keep) : keep_(keep) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) refuse("cannot make a pipe: " + reason(errno));
  readEnd_.reset(fds[0]);
  writeEnd_.reset(fds[1]);
  stop_.reset(::eventfd(0, EFD_CLOEXEC));
  if (!stop_) refuse("cannot make an event: " + reason(errno));
  reader_ = std::thread([this] { read(); });
}

TailLog::~TailLog() {
  stop();
}

void TailLog::read() {
  char buffer[4096];
  bool stopping = false;
  for (;;) {
    pollfd fds[2] = {{readEnd_.get(), POLLIN, 0}, {stop_.get(), POLLIN, 0}};
    // Once told to stop, takes only what is there already.
    const int ready = ::poll(fds, stopping ? 1 : 2, stopping ? 0 : -1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return;
    if (!stopping && fds[1].revents != 0) {
      stopping = true;
      continue;
    }
    const ssize_t n = ::read(readEnd_.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text_.append(buffer, static_cast<std::size_t>(n));
    // Trimmed now and then rather than at every read.
    if (text_.size() > 2 * keep_) {
      text_.erase(0, text_.size() - keep_);
      cut_ = true;
    }
  }
}

void TailLog::stop() {
  if (!reader_.joinable()) return;
  const std::uint64_t one = 1;
  if (::write(stop_.get(), &one, sizeof one) < 0) {
    // Without the event the reader ends only at the pipe's end, which closing ours brings
    // once the program has gone.
    writeEnd_.reset();
  }
  reader_.join();
}

const std::string& TailLog::text() {
  stop();
  if (text_.size() > keep_) {
    text_.erase(0, text_.size() - keep_);
    cut_ = true;
  }
  return text_;
}

}  // namespace record
