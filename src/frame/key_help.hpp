#pragma once

#include <string_view>

#include "frame/keys.hpp"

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

namespace detail {

// The help's keys are those of the table, in its words: a line that starts with "  KEYS:  " or
// nine spaces names one row's keys after them, and every row with words is named once.
constexpr bool keyHelpAgreesWithKeys() {
  constexpr std::size_t Indent = 9;
  std::array<int, Keys.size()> named{};
  for (std::size_t at = 0; at < KeyHelp.size();) {
    const std::size_t end = KeyHelp.find("\r\n", at);
    if (end == std::string_view::npos) break;
    const std::string_view line = KeyHelp.substr(at, end - at);
    at = end + 2;
    if (line.size() < Indent) return false;
    const std::string_view lead = line.substr(0, Indent);
    if (lead != "  KEYS:  " && lead.find_first_not_of(' ') != std::string_view::npos) continue;
    std::string_view words = line.substr(Indent);
    words = words.substr(0, words.find_last_not_of(' ') + 1);
    if (words.empty()) continue;
    bool found = false;
    for (std::size_t i = 0; i < Keys.size(); ++i) {
      if (Keys[i].help == words) {
        ++named[i];
        found = true;
      }
    }
    if (!found) return false;
  }
  for (std::size_t i = 0; i < Keys.size(); ++i) {
    if (named[i] != (Keys[i].help.empty() ? 0 : 1)) return false;
  }
  return true;
}
static_assert(keyHelpAgreesWithKeys(), "the key help names the keys of frame::Keys");

}  // namespace detail

}  // namespace frame
