#pragma once
// Parses key scripts such as "65:+ 65:3 300:Esc": each token types KEY right after refresh R.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "vga/scheduled_key.hpp"

namespace vga {

// The character code a key name stands for: one printable character, or Space, Enter, Esc,
// Tab, Backspace, F1 to F12, Up, Down, Left, Right, Home, End.
std::optional<std::uint8_t> keyCode(std::string_view name);

// A script that does not parse; the message names the bad token.
class KeyScriptError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The keys in the order typed. Throws KeyScriptError.
std::vector<ScheduledKey> parseKeyScript(std::string_view script);

}  // namespace vga
