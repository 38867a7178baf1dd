#pragma once
// How intro-record reports a step that cannot be done. Every error that ends a run is a
// Failure: its message is the whole line the user sees (after "intro-record: "), and it carries
// the exit code that goes with it. Errors of the libraries the recorder uses become Failures
// where they are caught, named after the option or file they concern; reportFailures is the one
// place that shows them.

#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>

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

// The command line, a target or the pack cannot be carried out: seen before the run, with
// every target as it was.
[[noreturn]] inline void refuse(const std::string& message) {
  throw Failure(RefusedExit, message);
}
// A step of the run or of its commit failed: every target stays as it was.
[[noreturn]] inline void fail(const std::string& message) {
  throw Failure(FailedExit, message);
}

// A signal asked the run to stop; thrown at the next refresh or wait. Nothing of the run is
// kept, and the program ends with 128 + the signal.
class Interrupted : public Failure {
 public:
  explicit Interrupted(int signal)
      : Failure(128 + signal, "interrupted: nothing written"), signal_(signal) {}
  int signal() const { return signal_; }

 private:
  int signal_;
};

// Runs `step` and returns its exit code; a Failure it throws is shown on `errors` as its line
// and gives the Failure's exit code instead.
int reportFailures(std::ostream& errors, const std::function<int()>& step);

// The system's reason for an errno value ("No space left on device").
std::string reason(int error);

}  // namespace record
