#pragma once
// Ctrl+C, SIGTERM and SIGHUP during a run: held back while the program works and read from a
// descriptor, so the run stops at a point of its choosing, removes what it has begun and
// exits with 128 + the signal. A signal that was ignored when the program started stays
// ignored, as shells expect.

#include <signal.h>

#include <optional>

#include "unique_fd.hpp"

namespace record {

class SignalWatch {
 public:
  SignalWatch();
  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;
  // Lets the held-back signals through again.
  ~SignalWatch();

  // Readable once a watched signal is pending; for poll().
  int fd() const { return fd_.get(); }
  // Throws Interrupted when a watched signal has arrived.
  void check();
  // The signals a child process must get back with their defaults.
  const sigset_t& watched() const { return watched_; }

 private:
  sigset_t watched_{};
  sigset_t previous_{};
  UniqueFd fd_;
};

// The exit code for a run stopped by `signal`.
constexpr int interruptedExit(int signal) {
  return 128 + signal;
}

}  // namespace record
