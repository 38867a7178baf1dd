#pragma once

#include <stdexcept>
#include <string>
#include <utility>

namespace display {

// The exit statuses of a display's program when something other than the intro ends its run.
inline constexpr int FailedExit = 1;   // the display could not start, or was lost
inline constexpr int RefusedExit = 2;  // refused before any display opened

// The one base of the errors that end a display's program before the intro ends its run. what()
// is the reason, one line without the program's name, with any text from outside (a path, a
// driver's name, SDL's words) as it came: the program puts its name before it and escapes the
// line as it shows it (echo::printable), then exits with exitCode(). advice(), if not empty,
// follows the reason after "; ".
class DisplayError : public std::runtime_error {
 public:
  explicit DisplayError(const std::string& reason, int exitCode = FailedExit,
                        std::string advice = {})
      : std::runtime_error(reason), exitCode_(exitCode), advice_(std::move(advice)) {}

  int exitCode() const { return exitCode_; }
  const std::string& advice() const { return advice_; }

 private:
  int exitCode_;
  std::string advice_;
};

}  // namespace display
