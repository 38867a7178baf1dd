#pragma once
// The characters of a person's text files: UTF-8 read line by line, a character shown safely in a
// message, and the plain characters nearest to one that the font does not have.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "packer.hpp"

namespace intropack {

// The lines of a text file: split at line feeds, a carriage return before one dropped, and the
// empty lines at the end of the file (its last line break among them) left out; a byte order
// mark at its start is skipped.
std::vector<std::string_view> textLines(std::string_view text);

// One line as characters; a byte that is not UTF-8 is refused with the file, line and column
// (`where` names the file and the line).
std::u32string decodeLine(std::string_view line, const packer::Place& where);

std::string encodeUtf8(char32_t c);

// A character as a message may show it: printable ones quoted, with their code point when not
// ASCII ("\"é\" (U+00E9)"); control and invisible ones by code point alone.
std::string describeCharacter(char32_t c);

// Text as a message may show it: printable characters as they are, the others as <U+XXXX>.
std::string shownCharacters(std::u32string_view text);

// Plain ASCII stand-ins for a character, the nearest first: "e" for é, "\"" for a curly quote,
// "-" for a dash, "SS" for ß. Case follows the character's; the caller keeps those its font has.
std::vector<std::string> standIns(char32_t c);

}  // namespace intropack
