#pragma once
// A text as a JSON string, for the tables and answers the page's programs hand to its script.

#include <string>
#include <string_view>

inline std::string jsonString(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      constexpr std::string_view Hex = "0123456789abcdef";
      out += "\\u00";
      out += Hex[static_cast<unsigned char>(c) >> 4];
      out += Hex[static_cast<unsigned char>(c) & 15];
    } else {
      out += c;
    }
  }
  return out + "\"";
}
