#pragma once

#include <span>
#include <string_view>

namespace record {

class OutputFolder;
class SignalWatch;

// The built-in data for people who study or remake it: the resource block, the font sheet,
// the logo, the scroll text and the messages, added to the folder (committed by the caller).
void dumpData(OutputFolder& folder, SignalWatch& signals);

// The names of the files dumpData adds.
std::span<const std::string_view> dumpDataNames();

}  // namespace record
