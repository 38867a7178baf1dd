#pragma once
// The signals that would end the program (Ctrl+C, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGALRM,
// the real-time signals, ...) during a run: held back while the program works and read from a
// descriptor, so the run stops at a point of its choosing, removes what it has begun and exits
// with 128 + the signal. A signal that was ignored when the program started stays ignored, as
// shells expect. Those that tell of the program's own fault (SIGSEGV, SIGBUS, SIGFPE, SIGILL,
// SIGTRAP, SIGSYS, SIGABRT) keep their defaults: holding them back would only hide the fault.
// SIGXFSZ is no such request but a write past the file size limit, and is ignored from the
// start, so that the write fails with the error it stands for.

#include <signal.h>

#include "unique_fd.hpp"

namespace record {

class SignalWatch {
 public:
  SignalWatch();
  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;
  // Lets the held-back signals through again, unless they are held until the program ends.
  ~SignalWatch();

  // Readable once a watched signal is pending; for poll().
  int fd() const { return fd_.get(); }
  // Throws Interrupted when a watched signal has arrived.
  void check();
  // Keeps the signals held back after the watch has gone, so that the program ends with
  // whatever came late still pending: once a run's outcome is decided, a signal no longer
  // changes it.
  void holdUntilExit() { holdUntilExit_ = true; }

 private:
  sigset_t watched_{};
  sigset_t previous_{};
  UniqueFd fd_;
  bool holdUntilExit_ = false;
};

}  // namespace record
