#pragma once
// Runs the intro on the headless display and feeds every refresh to the outputs the options
// ask for.

#include <optional>
#include <ostream>

#include "options.hpp"
#include "signal_watch.hpp"

namespace record {

struct RecordStreams {
  std::ostream& out;     // the closing line
  std::ostream& errors;  // messages, and the progress line
  bool showProgress;     // errors is a terminal
  // out and errors are this program's standard output and error: the closing line is then
  // written straight to descriptor 1 (or 2), waiting for a slow reader only as long as no
  // signal comes.
  bool descriptors = false;
};

// Returns the exit code: the intro's; 2 with a one-line message on errors when the options (or
// the pack they name) cannot be carried out; 1 when an output failed; 128 + the signal when one
// ended the run. In all but the first case every target is as it was before the run, and
// nothing of the run is left under any name. The closing line ("364 refreshes written") is the
// last step of the run's commit: where it cannot be written the run fails, undone. When an
// output goes to standard output, the line goes to errors instead of out. The signal watch is
// made once the run has opened what may keep it waiting (a FIFO's reader), and is left to the
// caller, who may keep it until the program ends.
int record(const Options& options, RecordStreams streams, std::optional<SignalWatch>& signals);
// The same with a watch of its own, for the length of the run.
int record(const Options& options, RecordStreams streams);

// Writes the built-in data, or the pack's, into the --dump-data folder, all or nothing; the
// exit code, as record's.
int dumpDataFolder(const Options& options, RecordStreams streams,
                   std::optional<SignalWatch>& signals);

}  // namespace record
