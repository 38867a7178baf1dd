#pragma once

#include <string_view>

namespace frame {

// Nine lines of 34 characters, each ended by CR LF, and the console's '$' terminator.
inline constexpr std::string_view KeyHelp =
    "                                  \r\n"
    "  KEYS:  +/- Change scroll speed  \r\n"
    "         [SPACE] Hurry scroll     \r\n"
    "         [ENTER] Next message     \r\n"
    "                                  \r\n"
    "         1-4 Set Detail Level     \r\n"
    "                                  \r\n"
    " This version should work better. \r\n"
    "                                  \r\n"
    "$";

}  // namespace frame
