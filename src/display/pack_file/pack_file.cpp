/*
 * Turns a path into checked pack content in stages: open, look at the kind of file, read the
 * bytes, parse them. A stage that fails throws through refuse with the path in its message, and
 * the descriptor closes itself on the way out.
 */
#include "display/pack_file/pack_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include "resources/intro_pack.hpp"

namespace display {
namespace {

// Owns one descriptor, so a throw after the open cannot leak it. A negative one, from a failed
// open, is not closed.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  // A copy would close the same number twice, the second time perhaps a file opened since.
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

[[noreturn]] void refuse(const std::string& message) {
  throw PackFileError(message);
}

}  // namespace

resources::Content loadPackFile(const std::string& path) {
  const std::string cap = resources::withCommas(resources::MaxPackBytes);
  const Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) refuse("cannot open the pack " + path + ": " + std::strerror(errno));
  struct stat status {};
  if (::fstat(file.get(), &status) != 0) {
    refuse("cannot read the pack " + path + ": " + std::strerror(errno));
  }
  if (S_ISDIR(status.st_mode)) refuse("the pack " + path + " is a folder, not a file");
  // A regular file says its size, so one too large is refused before a byte is read; anything
  // else (a pipe, a device) is read up to one byte past the cap.
  if (S_ISREG(status.st_mode) &&
      static_cast<std::uintmax_t>(status.st_size) > resources::MaxPackBytes) {
    refuse("the pack " + path + " is " +
           resources::withCommas(static_cast<std::uintmax_t>(status.st_size)) +
           " bytes; a pack has at most " + cap);
  }
  // The spare byte tells a source of exactly MaxPackBytes from a longer one.
  std::vector<std::uint8_t> bytes(resources::MaxPackBytes + 1);
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = ::read(file.get(), bytes.data() + got, bytes.size() - got);
    // A signal came before any data, so the same read is repeated.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) refuse("cannot read the pack " + path + ": " + std::strerror(errno));
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  // Also catches a regular file that grew after fstat.
  if (got > resources::MaxPackBytes) {
    refuse("the pack " + path + " is more than " + cap + " bytes; a pack has at most " + cap);
  }
  // Drops the unread zero fill, which the reader would otherwise take as pack bytes.
  bytes.resize(got);
  resources::PackReading reading = resources::readIntroPack(bytes);
  if (!reading.content) refuse("the pack " + path + " is refused: " + reading.fault.describe());
  return std::move(*reading.content);
}

}  // namespace display
