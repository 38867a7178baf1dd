#pragma once
// What intro-record writes: each output sees every refresh as it is shown, then completes
// under a temporary name; its files are put in place by one commit with every other output's,
// once all have completed. Outputs throw Failure with a message that names the option, the
// file and the reason.

#include <cstdint>

#include "platform/refresh.hpp"

namespace record {

class Output {
 public:
  virtual ~Output() = default;
  virtual void refresh(const platform::Refresh& refresh) = 0;
  // The run showed `refreshes` refreshes; completes the output.
  virtual void finish(std::uint64_t /*refreshes*/) {}
};

}  // namespace record
