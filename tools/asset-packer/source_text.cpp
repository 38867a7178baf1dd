/*
 * Turns bytes into printable ASCII for messages, with shown() escaping a single byte and the other
 * two applying it along a text.
 */
#include "source_text.hpp"

#include <cstdio>

namespace packer {

std::string shown(char c) {
  const auto byte = static_cast<unsigned char>(c);
  if (byte >= 0x20 && byte < 0x7F) return std::string(1, c);
  char escaped[8];
  std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
  return escaped;
}

std::string shownText(std::string_view text) {
  std::string out;
  for (char c : text) out += shown(c);
  return out;
}

std::string quoted(std::string_view text) {
  constexpr std::size_t Longest = 40;
  std::string out = "\"";
  // The limit counts source bytes, not escaped output: 41 bytes give the first 40 and then the
  // dots.
  for (std::size_t i = 0; i < text.size() && i < Longest; ++i) {
    out += text[i] == '"' || text[i] == '\\' ? "\\" + std::string(1, text[i]) : shown(text[i]);
  }
  if (text.size() > Longest) out += "...";
  return out + "\"";
}

}  // namespace packer
