/*
 * Saves bytes under the first unused number: each attempt creates the file exclusively, so the
 * creation itself is the test for a free name. A taken name moves on to the next number; any other
 * error ends in an exception.
 */
#include "display/window/screenshot_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace display {
namespace {

std::string pathOf(const std::string& folder, unsigned number) {
  char name[32];
  // Four digits are a minimum: 7 gives intro-0007.png, 10000 gives intro-10000.png.
  std::snprintf(name, sizeof name, "intro-%04u.png", number);
  if (folder == ".") return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

[[noreturn]] void fail(const std::string& path, int error) {
  throw ScreenshotError(path + ": " + std::strerror(error));
}

}  // namespace

std::string screenshotFolder(const char* picturesDir) {
  return picturesDir != nullptr && *picturesDir != '\0' ? picturesDir : ".";
}

std::string writeNewScreenshot(const std::string& folder, std::span<const std::uint8_t> bytes,
                               unsigned& number) {
  for (;; ++number) {
    // Counting past the largest unsigned value wraps to 0, which ends the search.
    if (number == 0) fail(pathOf(folder, number), EEXIST);  // every number is taken
    const std::string path = pathOf(folder, number);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      fail(path, errno);
    }
    std::size_t written = 0;
    int error = 0;
    while (written < bytes.size()) {
      const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        // A write of no bytes sets no errno, so EIO is reported.
        error = n < 0 ? errno : EIO;
        break;
      }
      written += static_cast<std::size_t>(n);
    }
    // Closing can report a delayed write error; an earlier error takes precedence.
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error != 0) {
      // The file is this program's own, just made: a part of a picture is no screenshot.
      ::unlink(path.c_str());
      fail(path, error);
    }
    ++number;
    return path;
  }
}

}  // namespace display
