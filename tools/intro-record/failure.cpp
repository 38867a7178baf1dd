#include "failure.hpp"

#include <cstring>
#include <new>

#include "echo/printable.hpp"

namespace record {

std::string reason(int error) {
  return std::strerror(error);
}

int reportFailures(std::ostream& errors, const std::function<int()>& step) {
  try {
    return step();
  } catch (const Failure& failure) {
    errors << "intro-record: " << failure.what() << '\n';
    return failure.exitCode();
  } catch (const std::bad_alloc&) {
    // Caught rather than left to terminate, so that the run's temporary files are removed.
    errors << "intro-record: out of memory: nothing written\n";
    return 1;
  } catch (const std::exception& error) {
    // A thread or another resource the system refused.
    errors << "intro-record: " << echo::printable(error.what()) << ": nothing written\n";
    return 1;
  }
}

}  // namespace record
