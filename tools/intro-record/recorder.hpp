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

// Returns the exit code: the intro's; 2 with a one-line message on errors when the options
// cannot be carried out; 1 when an output failed; 128 + the signal when one ended the run. In
// all but the first case nothing of the run is left under any name. When an output goes to
// standard output, the count goes to errors instead of out.
int record(const Options& options, RecordStreams streams);

// Writes the built-in data into the folder, all or nothing; the exit code, as record's.
int dumpDataFolder(const std::string& folder, RecordStreams streams);

}  // namespace record
