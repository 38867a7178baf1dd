#pragma once

#include <string>

namespace record {

// Writes the built-in data to dir for people who study or remake it; false with a message on
// failure.
bool dumpData(const std::string& dir, std::string& error);

}  // namespace record
