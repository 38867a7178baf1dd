// intro-record: runs the intro on the headless display and writes what each refresh shows.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "descriptor_io.hpp"
#include "failure.hpp"
#include "intro_version.hpp"
#include "options.hpp"
#include "recorder.hpp"

namespace {

// A standard descriptor closed at start would be the next file the run opens, and messages or
// the closing line would go into it: each is held by /dev/null, opened the other way round, so
// that it still fails as a closed descriptor does.
void holdClosedStandardDescriptors() {
  for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int held = ::open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
    if (held >= 0 && held != fd) {
      ::dup2(held, fd);
      ::close(held);
    }
  }
}

// Standard output may be closed, full or a pipe whose reader has gone: that is a failure too.
int writeStandardOutput(const std::string& text) {
  if (const int error = record::writeShared(STDOUT_FILENO, text, nullptr)) {
    record::fail("standard output: " + record::reason(error));
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  holdClosedStandardDescriptors();
  // A video encoder that stops early, or a reader of standard output that goes, must show up
  // as a failed write, not end this program; so must a write past the file size limit.
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGXFSZ, SIG_IGN);
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  std::optional<record::SignalWatch> signals;
  const int exitCode = record::reportFailures(std::cerr, [&] {
    const record::Options options = record::parseOptions(args);
    if (options.help) return writeStandardOutput(record::usage());
    if (options.version) {
      return writeStandardOutput("intro-record " + std::string(intro_version::Version) + "\n");
    }
    const record::RecordStreams streams{std::cout, std::cerr, ::isatty(STDERR_FILENO) == 1, true};
    return options.dumpDataDir ? record::dumpDataFolder(options, streams, signals)
                               : record::record(options, streams, signals);
  });
  // The outcome is decided and its files are in place or gone: a signal that comes now must not
  // end the program with another status.
  if (signals) signals->holdUntilExit();
  return exitCode;
}
