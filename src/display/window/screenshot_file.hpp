#pragma once
// Screenshots as new files: intro-0001.png, intro-0002.png, ... in a folder, each name taken
// only if no file has it, so that no file is ever overwritten, not even one made meanwhile.

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>

namespace display {

class ScreenshotError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Where screenshots go: $XDG_PICTURES_DIR if set and not empty (`picturesDir` is its value or
// null), otherwise the current folder.
std::string screenshotFolder(const char* picturesDir);

// Writes `bytes` whole into the first free name numbered from `number` on and returns its path
// ("intro-0001.png" in the current folder, "FOLDER/intro-0001.png" elsewhere); `number` then
// follows it. A file that cannot be written whole is removed again. Throws ScreenshotError
// with the path and the system's reason.
std::string writeNewScreenshot(const std::string& folder, std::span<const std::uint8_t> bytes,
                               unsigned& number);

}  // namespace display
