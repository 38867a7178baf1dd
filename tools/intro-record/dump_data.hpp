#pragma once

#include <span>
#include <string_view>

#include "resources/content.hpp"

namespace record {

class OutputFolder;
class SignalWatch;

// The intro's data for people who study or remake it, the built-in content's or a pack's: the
// resource block, the font sheet, the logo, the scroll text and the messages, added to the
// folder (committed by the caller).
void dumpData(const resources::Content& content, OutputFolder& folder, SignalWatch& signals);

// The names of the files dumpData adds.
std::span<const std::string_view> dumpDataNames();

}  // namespace record
