#pragma once

namespace record {

class OutputFolder;
class SignalWatch;

// The built-in data for people who study or remake it: the resource block, the font sheet,
// the logo, the scroll text and the messages, added to the folder (committed by the caller).
void dumpData(OutputFolder& folder, SignalWatch& signals);

}  // namespace record
