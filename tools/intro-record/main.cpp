// intro-record: runs the intro on the headless display and writes what each refresh shows.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "descriptor_io.hpp"
#include "failure.hpp"
#include "intro_version.hpp"
#include "options.hpp"
#include "recorder.hpp"

namespace {

// Standard output may be closed, full or a pipe whose reader has gone: that is a failure too.
int writeStandardOutput(const std::string& text, int exitCode) {
  if (const int error = record::writeAll(STDOUT_FILENO, text.data(), text.size(), nullptr)) {
    std::cerr << "intro-record: standard output: " << record::reason(error) << '\n';
    return exitCode == 0 ? record::FailedExit : exitCode;
  }
  return exitCode;
}

}  // namespace

int main(int argc, char** argv) {
  // A video encoder that stops early, or a reader of standard output that goes, must show up
  // as a failed write, not end this program.
  ::signal(SIGPIPE, SIG_IGN);
  std::vector<std::string_view> args(argv + 1, argv + argc);
  record::Options options;
  try {
    options = record::parseOptions(args);
  } catch (const record::Failure& failure) {
    std::cerr << "intro-record: " << failure.what() << '\n';
    return failure.exitCode();
  }
  if (options.help) return writeStandardOutput(record::usage(), 0);
  if (options.version) {
    return writeStandardOutput("intro-record " + std::string(intro_version::Version) + "\n", 0);
  }
  std::ostringstream out;
  const record::RecordStreams streams{out, std::cerr, ::isatty(STDERR_FILENO) == 1};
  const int exitCode = options.dumpDataDir ? record::dumpDataFolder(*options.dumpDataDir, streams)
                                           : record::record(options, streams);
  return writeStandardOutput(out.str(), exitCode);
}
