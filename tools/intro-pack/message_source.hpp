#pragma once
// messages.txt: the message panel's lines as a person writes them, one message a line in the
// order shown, and back.
//
// A message begins with a colour, written {NAME} for one of the named bands (ColourNames) or
// {N} for any ColourOffset from 0 to 255, and may change colour anywhere. {#N} is the character
// of code N. A message is centred as the built-in ones are, x = (320 - 15 n) / 2 with n
// counting its characters up to the last one that is not a space; one with nothing to show is
// the blank message, one space at x 137. {x=N} before the first colour starts the message at
// column N instead, stored exactly as written. Spaces and tabs at the end of a line are dropped
// (editors drop them), as are empty lines at the end of the file. Identical messages share one
// stored line, which the table shows again.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "packer.hpp"
#include "resources/content.hpp"

namespace intropack {

struct ColourName {
  std::uint8_t offset;
  std::string_view name;
};

// Offsets 8 and 32, 24 and 40, 0 and 48 show the same colours: their bands differ only in an
// eighth entry that the glyph shades 1 to 7 never reach. 128 and 136 swing between their own
// colours and red and blue exchanged.
inline constexpr std::array<ColourName, 9> ColourNames = {{{0, "blue"},
                                                           {8, "orange"},
                                                           {16, "pink"},
                                                           {24, "red"},
                                                           {32, "orange2"},
                                                           {40, "red2"},
                                                           {48, "blue2"},
                                                           {128, "swing-blue"},
                                                           {136, "swing-orange"}}};

struct Messages {
  std::vector<std::uint8_t> lines;     // the distinct MessageLines, each x, text bytes and 0
  std::vector<std::uint32_t> offsets;  // where each line begins in `lines`
  std::vector<std::uint8_t> table;     // the line each message shows, in order
  std::vector<std::string> notes;      // things worth a word that are no fault
};

// PackError names the file (`name`), the line and, where it helps, the column.
Messages parseMessages(std::string_view text, const std::string& name, std::size_t glyphCount,
                       bool builtinFont);

// One message's MessageLine (x, text bytes, 0) from its markup; `where` names the file and the
// line.
std::vector<std::uint8_t> parseMessageLine(std::string_view markup, const packer::Place& where,
                                           std::size_t glyphCount);

// The file for a content's table; parsing it gives the same lines (and, for the lines a table
// shows, the same bytes when every line is shown and in order of first showing).
std::string messagesFile(const resources::Content& content, std::size_t glyphCount);

}  // namespace intropack
