// intro-record: runs the intro on the headless display and writes what each refresh shows.
#include <signal.h>
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "dump_data.hpp"
#include "options.hpp"
#include "recorder.hpp"

namespace {

int fail(const std::string& message, int code) {
  std::cerr << "intro-record: " << message << '\n';
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  // A video encoder that stops early must show up as a failed write, not end this program.
  ::signal(SIGPIPE, SIG_IGN);
  std::vector<std::string_view> args(argv + 1, argv + argc);
  const record::ParseResult parsed = record::parseOptions(args);
  if (!parsed.error.empty()) return fail(parsed.error, 2);
  const record::Options& options = parsed.options;
  if (options.help) {
    std::cout << record::usage();
    return 0;
  }
  if (options.dumpDataDir) {
    std::string error;
    if (!record::dumpData(*options.dumpDataDir, error)) return fail(error, 1);
    std::cout << "built-in data written to " << *options.dumpDataDir << '\n';
    return 0;
  }
  if (!options.refreshes && options.keys.empty()) {
    return fail("give --refreshes N or an exit key in --keys; the intro runs until a key ends it",
                2);
  }
  return record::record(options, {std::cout, std::cerr, ::isatty(STDERR_FILENO) == 1});
}
