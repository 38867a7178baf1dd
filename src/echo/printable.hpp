#pragma once
// Text from outside (a path, the environment, a library's error that repeats it) as a message
// may echo it.

#include <string>
#include <string_view>

namespace echo {

// Control bytes escaped (\n, \x1b), and so are bytes that are no UTF-8 character or a C1
// control (\xff, \xc2\x9b), so that a message stays one line and cannot drive the terminal.
// Backslashes are doubled; other characters, other scripts' letters among them, stay as they
// are.
std::string printable(std::string_view text);
// The same in double quotes.
std::string quoted(std::string_view text);

}  // namespace echo
