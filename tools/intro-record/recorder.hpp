#pragma once
// Runs the intro on the headless display and feeds every refresh to the outputs the options
// ask for.

#include <ostream>

#include "options.hpp"

namespace record {

struct RecordStreams {
  std::ostream& out;     // the closing count
  std::ostream& errors;  // messages, and the progress line
  bool showProgress;     // errors is a terminal
};

// Returns the exit code: the intro's, or 1 with a one-line message on errors when an output
// failed (nothing is left under an output's final name then).
int record(const Options& options, RecordStreams streams);

}  // namespace record
