#pragma once
// How intro-record stops early: one exception type whose message is the whole line the user
// sees, and the exit code that goes with it.

#include <stdexcept>
#include <string>
#include <string_view>

namespace record {

inline constexpr int RefusedExit = 2;  // seen before the run: nothing was written
inline constexpr int FailedExit = 1;   // an output failed during or after the run

class Failure : public std::runtime_error {
 public:
  Failure(int exitCode, const std::string& message)
      : std::runtime_error(message), exitCode_(exitCode) {}
  int exitCode() const { return exitCode_; }

 private:
  int exitCode_;
};

[[noreturn]] inline void refuse(const std::string& message) {
  throw Failure(RefusedExit, message);
}
[[noreturn]] inline void fail(const std::string& message) {
  throw Failure(FailedExit, message);
}

// A signal asked the run to stop; thrown at the next refresh or wait.
struct Interrupted {
  int signal;
};

// Text from the command line as it may be echoed: control bytes escaped (\r, \x01), and so are
// bytes that are no UTF-8 character or a C1 control (\xff, \xc2\x9b), so that a message stays
// one line and cannot drive the terminal.
std::string printable(std::string_view text);
// The same in double quotes.
std::string quoted(std::string_view text);

// The system's reason for an errno value ("No space left on device").
std::string reason(int error);

}  // namespace record
