#pragma once
// What intro-record writes: each output sees every refresh as it is shown, then completes
// under a temporary name, and is renamed only once every output has completed.

#include <cstdint>
#include <string>

#include "platform/refresh.hpp"

namespace record {

// Thrown by an output that cannot go on; message names the path or option and the reason.
struct OutputFailure {
  std::string message;
};

class Output {
 public:
  virtual ~Output() = default;
  // Throws OutputFailure.
  virtual void refresh(const platform::Refresh& refresh) = 0;
  // The run showed `refreshes` refreshes; completes the output. Throws OutputFailure.
  virtual void finish(std::uint64_t /*refreshes*/) {}
  // Gives the output its final name. Throws OutputFailure.
  virtual void commit() {}
};

}  // namespace record
