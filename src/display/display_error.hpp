#pragma once

#include <stdexcept>

namespace display {

// A display that cannot start or carry on. what() is the whole message, one line, ready to be
// shown as it is; main catches it.
class DisplayError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace display
