#pragma once
// Runs a program as its users do: in a process of its own, with chosen standard descriptors,
// environment and signal dispositions, and collects its exit code and output.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace testing_support {

inline std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Outcome {
  int exitCode = -1;  // 128 + the signal when one ended it
  std::string out;
  std::string err;
};

struct Launch {
  Launch(std::string program_, std::vector<std::string> args_, std::filesystem::path dir_)
      : program(std::move(program_)), args(std::move(args_)), dir(std::move(dir_)) {}

  std::string program;
  std::vector<std::string> args;
  std::filesystem::path dir;  // receives stdout.txt and stderr.txt
  // Replaced (or, with no value, removed) environment variables.
  std::map<std::string, std::optional<std::string>> env;
  // Standard output: a file of dir by default; a path to open instead, or closed.
  std::optional<std::string> stdoutPath;
  std::optional<int> stdoutFd;  // a descriptor of the caller's instead, such as a socket
  bool stdoutClosed = false;
  std::vector<int> ignoredSignals;
};

class Running {
 public:
  explicit Running(Launch launch) : launch_(std::move(launch)) {
    std::vector<std::string> all = {launch_.program};
    all.insert(all.end(), launch_.args.begin(), launch_.args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string entry = *e;
      if (launch_.env.count(entry.substr(0, entry.find('='))) == 0) env.push_back(entry);
    }
    for (const auto& [name, value] : launch_.env) {
      if (value) env.push_back(name + "=" + *value);
    }
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    outPath_ = (launch_.dir / "stdout.txt").string();
    errPath_ = (launch_.dir / "stderr.txt").string();
    const std::string out = launch_.stdoutPath.value_or(outPath_);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (launch_.stdoutClosed) {
      posix_spawn_file_actions_addclose(&actions, STDOUT_FILENO);
    } else if (launch_.stdoutFd) {
      posix_spawn_file_actions_adddup2(&actions, *launch_.stdoutFd, STDOUT_FILENO);
    } else {
      posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(),
                                       O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath_.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Ignored dispositions pass through exec, as they do from a shell's nohup or trap.
    std::vector<struct sigaction> saved(launch_.ignoredSignals.size());
    for (std::size_t i = 0; i < launch_.ignoredSignals.size(); ++i) {
      struct sigaction ignore {};
      ignore.sa_handler = SIG_IGN;
      sigaction(launch_.ignoredSignals[i], &ignore, &saved[i]);
    }
    const int spawned =
        posix_spawnp(&pid_, launch_.program.c_str(), &actions, nullptr, argv.data(), envp.data());
    for (std::size_t i = 0; i < launch_.ignoredSignals.size(); ++i) {
      sigaction(launch_.ignoredSignals[i], &saved[i], nullptr);
    }
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) pid_ = -1;
  }
  Running(const Running&) = delete;
  Running& operator=(const Running&) = delete;
  ~Running() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  pid_t pid() const { return pid_; }
  void signal(int number) const { kill(pid_, number); }
  // Waits for the end, at most `limit`; the exit code is -1 if it had to be killed.
  Outcome wait(std::chrono::milliseconds limit = std::chrono::minutes(5)) {
    Outcome run;
    if (pid_ <= 0) return run;
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    pid_t done = 0;
    while ((done = waitpid(pid_, &status, WNOHANG)) == 0 &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (done == 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
    } else {
      run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    pid_ = -1;
    if (!launch_.stdoutPath && !launch_.stdoutFd && !launch_.stdoutClosed) {
      run.out = readFile(outPath_);
    }
    run.err = readFile(errPath_);
    std::filesystem::remove(outPath_);
    std::filesystem::remove(errPath_);
    return run;
  }

 private:
  Launch launch_;
  pid_t pid_ = -1;
  std::string outPath_;
  std::string errPath_;
};

inline Outcome run(Launch launch) {
  return Running(std::move(launch)).wait();
}

}  // namespace testing_support
