#include "signal_watch.hpp"

#include <sys/signalfd.h>

#include <cerrno>

#include "failure.hpp"

namespace record {

SignalWatch::SignalWatch() {
  sigemptyset(&watched_);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction current {};
    if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
    sigaddset(&watched_, signal);
  }
  ::sigprocmask(SIG_BLOCK, &watched_, &previous_);
  fd_.reset(::signalfd(-1, &watched_, SFD_NONBLOCK | SFD_CLOEXEC));
  if (!fd_) {
    ::sigprocmask(SIG_SETMASK, &previous_, nullptr);
    refuse("cannot watch for signals: " + reason(errno));
  }
}

SignalWatch::~SignalWatch() {
  ::sigprocmask(SIG_SETMASK, &previous_, nullptr);
}

void SignalWatch::check() {
  signalfd_siginfo info{};
  ssize_t n = 0;
  do {
    n = ::read(fd_.get(), &info, sizeof info);
  } while (n < 0 && errno == EINTR);
  if (n == static_cast<ssize_t>(sizeof info)) throw Interrupted{static_cast<int>(info.ssi_signo)};
}

}  // namespace record
