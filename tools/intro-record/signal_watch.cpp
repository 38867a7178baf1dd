/*
 * Blocks the ending signals while a SignalWatch lives and turns one that arrives into an
 * Interrupted exception, thrown from check(). The mask belongs to the calling thread and is
 * inherited by threads it starts later, so the watch must come before them. The destructor puts
 * the saved mask back.
 */
#include "signal_watch.hpp"

#include <sys/signalfd.h>

#include <cerrno>

#include "failure.hpp"

namespace record {
namespace {

// Every signal whose default ends the program, but those of its own faults.
sigset_t requestsToEnd() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : {SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGTERM, SIGXCPU,
                           SIGVTALRM, SIGPROF, SIGIO}) {
    sigaddset(&set, signal);
  }
#ifdef SIGSTKFLT
  sigaddset(&set, SIGSTKFLT);
#endif
#ifdef SIGPWR
  sigaddset(&set, SIGPWR);
#endif
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) sigaddset(&set, signal);
  return set;
}

}  // namespace

SignalWatch::SignalWatch() {
  const sigset_t all = requestsToEnd();
  sigemptyset(&watched_);
  for (int signal = 1; signal < NSIG; ++signal) {
    if (sigismember(&all, signal) != 1) continue;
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
  // A signal still pending takes effect as soon as the old mask returns; one that check() has read
  // is used up.
  if (!holdUntilExit_) ::sigprocmask(SIG_SETMASK, &previous_, nullptr);
}

void SignalWatch::check() {
  signalfd_siginfo info{};
  ssize_t n = 0;
  do {
    n = ::read(fd_.get(), &info, sizeof info);
  } while (n < 0 && errno == EINTR);
  // With nothing pending the non-blocking read gives -1, and the call just returns; a SIGTERM
  // throws Interrupted(15).
  if (n == static_cast<ssize_t>(sizeof info)) throw Interrupted(static_cast<int>(info.ssi_signo));
}

}  // namespace record
