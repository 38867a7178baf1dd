/*
 * Starts a program with posix_spawn in a process group of its own and sees it to its end. The
 * constructor sets pid_; reap() collects the exit status into exitCode_ and sets pid_ back to -1,
 * so wait() and stop() can be called again after the end and find nothing left to do. wait()
 * repeats reap() in short steps until a deadline; stop(), which the destructor calls, asks with
 * SIGTERM and kills after Grace.
 */
#include "child_process.hpp"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

#include "echo/printable.hpp"
#include "failure.hpp"
#include "signal_watch.hpp"

extern char** environ;

namespace record {
namespace {

constexpr std::chrono::milliseconds Grace{2000};
constexpr std::chrono::milliseconds PollStep{10};

}  // namespace

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args,
                           Streams streams) {
  std::vector<std::string> all = args;
  all.insert(all.begin(), program);
  // These are bare pointers into `all`, which must not change or go away before posix_spawn
  // returns.
  std::vector<char*> argv;
  for (std::string& arg : all) argv.push_back(arg.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, streams.in, STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, streams.out, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, streams.err, STDERR_FILENO);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // The held-back signals are let through again; SIGPIPE, which this program ignores, gets
  // its default, so the encoder ends as it expects when its output goes away.
  sigset_t none;
  sigemptyset(&none);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  // Group 0 makes the child's own pid the group's number, which is why kill(-pid_) reaches it and
  // what it starts.
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
  // posix_spawn returns its error instead of setting errno, and does not search PATH.
  const int spawned =
      posix_spawn(&pid_, program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    pid_ = -1;
    refuse("cannot start " + echo::printable(program) + ": " + reason(spawned));
  }
}

ChildProcess::~ChildProcess() {
  stop();
}

// False only when `block` is off and the child still runs.
bool ChildProcess::reap(bool block) {
  if (pid_ <= 0) return true;
  int status = 0;
  pid_t result = 0;
  do {
    result = ::waitpid(pid_, &status, block ? 0 : WNOHANG);
  } while (result < 0 && errno == EINTR);
  if (result == 0) return false;
  if (result < 0) {
    exitCode_ = 127;
  } else {
    // An exit code stands as it is; a child ended by SIGKILL (9) gives 137.
    exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  // Whatever it started in its group goes with it.
  ::kill(-pid_, SIGKILL);
  pid_ = -1;
  return true;
}

std::optional<int> ChildProcess::wait(std::chrono::milliseconds limit, SignalWatch* signals) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + limit;
  while (!reap(false)) {
    if (Clock::now() >= deadline) return std::nullopt;
    // poll skips a descriptor of -1, so without signals this is a plain 10 ms sleep.
    pollfd watch{signals != nullptr ? signals->fd() : -1, POLLIN, 0};
    if (::poll(&watch, 1, static_cast<int>(PollStep.count())) > 0 && signals != nullptr) {
      signals->check();
    }
  }
  return exitCode_;
}

void ChildProcess::stop() {
  if (pid_ <= 0) return;
  ::kill(-pid_, SIGTERM);
  // No signals are passed, so Interrupted cannot be thrown out of the destructor.
  if (!wait(Grace, nullptr)) {
    ::kill(-pid_, SIGKILL);
    reap(true);
  }
}

}  // namespace record
