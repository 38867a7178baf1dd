#pragma once
// An intro pack read from a file, for the displays that are given one by name. The file is
// read whole but never more than a pack may hold, and checked by the pack reader.

#include <string>

#include "display/display_error.hpp"
#include "resources/content.hpp"

namespace display {

// A pack that cannot be read or is refused; what() names the file and, for a refused pack,
// the section and byte of the fault. It ends a run as refused.
class PackFileError : public DisplayError {
 public:
  explicit PackFileError(const std::string& reason) : DisplayError(reason, RefusedExit) {}
};

// Throws PackFileError.
resources::Content loadPackFile(const std::string& path);

}  // namespace display
