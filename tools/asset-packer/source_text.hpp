#pragma once
// Source text as it may stand in a message, so that a file cannot drive the terminal.

#include <string>
#include <string_view>

namespace packer {

// Control and non-ASCII bytes as \xNN.
std::string shown(char c);
std::string shownText(std::string_view text);
// In double quotes, its bytes shown, quotes and backslashes escaped, long text cut.
std::string quoted(std::string_view text);

}  // namespace packer
