#pragma once
// A helper program (the video encoder) that is always waited for: started in a process group
// of its own, so that Ctrl+C reaches only this program, which then decides its end; stopped
// with SIGTERM, then SIGKILL after a short grace, and never left behind.

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace record {

class SignalWatch;

class ChildProcess {
 public:
  // The descriptors the program gets as its standard input, output and error.
  struct Streams {
    int in;
    int out;
    int err;
  };

  // Throws Failure (exit 2) when it cannot be started.
  ChildProcess(const std::string& program, const std::vector<std::string>& args, Streams streams);
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  // Stops it if it still runs.
  ~ChildProcess();

  // Waits up to `limit` for it to end; its exit code (128 + signal when killed), or nothing
  // when the limit passed. Throws Interrupted.
  std::optional<int> wait(std::chrono::milliseconds limit, SignalWatch* signals);
  void stop();

 private:
  bool reap(bool block);

  pid_t pid_ = -1;
  int exitCode_ = 0;
};

}  // namespace record
