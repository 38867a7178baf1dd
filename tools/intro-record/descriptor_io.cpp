/*
 * Writes whole buffers to descriptors that may accept only part of them or none for a while.
 * writeEach repeats a given write call and, on EAGAIN, hands over to await, which sleeps until the
 * descriptor is ready, a signal arrives or the limit passes. writeAll and sendAll differ only in
 * the call they supply; writeShared picks between them by the kind of descriptor.
 */
#include "descriptor_io.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>

#include "signal_watch.hpp"
#include "unique_fd.hpp"

namespace record {
namespace {

// Polls fd for `events` together with the signal watch; false when the limit passed.
bool await(int fd, short events, SignalWatch* signals,
           std::optional<std::chrono::milliseconds> limit) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = limit ? Clock::now() + *limit : Clock::time_point::max();
  for (;;) {
    pollfd fds[2] = {{fd, events, 0}, {signals != nullptr ? signals->fd() : -1, POLLIN, 0}};
    int timeout = -1;
    if (limit) {
      // Rounded up, so that 0.4 ms left waits 1 ms instead of counting as expired.
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0) return false;
      // The cap keeps the value within an int; the loop goes on, so a limit of 150 s is waited out
      // as 60, 60 and 30.
      timeout = static_cast<int>(std::min<std::int64_t>(left.count(), 60'000));
    }
    const int ready = ::poll(fds, 2, timeout);
    if (ready < 0 && errno != EINTR) return true;  // the next write or read reports it
    // Looked at before fd, so a signal wins when both are ready. After EINTR both revents are
    // still 0 and the loop polls again.
    if (fds[1].revents != 0) signals->check();
    if (ready > 0 && fds[0].revents != 0) return true;
  }
}

template <typename Write>
int writeEach(int fd, const void* data, std::size_t n, SignalWatch* signals,
              std::optional<std::chrono::milliseconds> limit, Write write) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  while (n > 0) {
    const ssize_t written = write(fd, bytes, n);
    if (written > 0) {
      bytes += written;
      n -= static_cast<std::size_t>(written);
      continue;
    }
    // Taking no byte without an error would otherwise repeat forever.
    if (written == 0) return EIO;
    if (errno == EINTR) continue;
    if (errno != EAGAIN) return errno;
    // Each wait starts the limit afresh, so it bounds one stall and not the whole write.
    if (!await(fd, POLLOUT, signals, limit)) return ETIMEDOUT;
  }
  return 0;
}

}  // namespace

int writeAll(int fd, const void* data, std::size_t n, SignalWatch* signals,
             std::optional<std::chrono::milliseconds> limit) {
  return writeEach(fd, data, n, signals, limit,
                   [](int f, const std::uint8_t* b, std::size_t k) { return ::write(f, b, k); });
}

int sendAll(int fd, const void* data, std::size_t n, SignalWatch* signals) {
  return writeEach(fd, data, n, signals, std::nullopt,
                   [](int f, const std::uint8_t* b, std::size_t k) {
                     // MSG_DONTWAIT applies to this call alone and leaves the shared flags as they
                     // are; MSG_NOSIGNAL turns a closed peer into EPIPE instead of SIGPIPE.
                     return ::send(f, b, k, MSG_DONTWAIT | MSG_NOSIGNAL);
                   });
}

int writeShared(int fd, std::string_view text, SignalWatch* signals) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return errno;
  const int mode = ::fcntl(fd, F_GETFL);
  if (mode < 0) return errno;
  // Checked before the reopening below, which asks for write access by itself and could succeed
  // where fd is read-only.
  if ((mode & O_ACCMODE) == O_RDONLY) return EBADF;
  if (S_ISSOCK(st.st_mode)) return sendAll(fd, text.data(), text.size(), signals);
  if (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode)) {
    // Fails where a pipe has no reader left; the descriptor itself then tells why.
    const UniqueFd own(::open(("/proc/self/fd/" + std::to_string(fd)).c_str(),
                              O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (own) return writeAll(own.get(), text.data(), text.size(), signals);
  }
  // Regular files come here directly: a description of their own would start at offset 0, not
  // where the shared one stands.
  return writeAll(fd, text.data(), text.size(), signals);
}

}  // namespace record
