/*
 * Walks the text once, byte by byte, and builds a copy for a one-line message. ASCII is settled by
 * the byte alone; from 0x80 up a decoder measures the sequence starting there, which is copied
 * whole, or one byte is escaped and the walk resumes at the next.
 */
#include "echo/printable.hpp"

#include <cstdio>

namespace echo {
namespace {

void escapeByte(std::string& out, unsigned char byte) {
  // Backslash, x, two hex digits and the terminating null: exactly five.
  char escape[5];
  std::snprintf(escape, sizeof escape, "\\x%02x", byte);
  out += escape;
}

// The length of the well-formed UTF-8 sequence at the start of `text` that encodes a character
// a terminal shows (not a C1 control such as U+009B, CSI), or 0.
std::size_t shownCharacter(std::string_view text) {
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = at(0);
  std::size_t length = 0;
  char32_t code = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((at(i) & 0xC0) != 0x80) return 0;
    code = code << 6 | (at(i) & 0x3F);
  }
  // Indexed by length, this refuses overlong forms: E0 80 80 decodes to 0, below 0x800.
  constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  // C2 9B decodes to 0x9B and gives 0, so the caller escapes C2, then meets 9B as an invalid lead
  // and escapes it too.
  return code <= 0x9F ? 0 : length;
}

}  // namespace

std::string printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '\r':
        out += "\\r";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      // Doubled so that a backslash and n in the input differ from an escaped line feed.
      case '\\':
        out += "\\\\";
        break;
      default:
        if (byte < 0x20 || byte == 0x7F) {
          escapeByte(out, byte);
        } else if (byte < 0x80) {
          out += c;
        } else if (const std::size_t length = shownCharacter(text.substr(i))) {
          out.append(text.substr(i, length));
          // The loop's own increment adds the last byte.
          i += length - 1;
        } else {
          escapeByte(out, byte);
        }
    }
  }
  return out;
}

std::string quoted(std::string_view text) {
  return "\"" + printable(text) + "\"";
}

}  // namespace echo
