#pragma once
// scroll.txt: the scroller's text as a person writes it, and back.
//
// The file is UTF-8. Its line breaks join the lines with one space each; the empty lines at its
// end are dropped. A small letter shows as its capital, highlighted, as the intro draws small
// letters. {#N} is the character of code N (a "{" is {#123}). A text that does not begin with a
// space gets the leading gap of 22 spaces that separates its end from its beginning when the
// line wraps; {no gap} at the very start of the file keeps a text as it begins.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace intropack {

inline constexpr std::size_t LeadingGap = 22;

// The ScrollText bytes, terminating 0 included, for a font of glyphCount glyphs. PackError
// names the file (`name`), the line and the column of a fault.
std::vector<std::uint8_t> parseScrollText(std::string_view text, const std::string& name,
                                          std::size_t glyphCount);

// The file for a ScrollText (terminator included), wrapped at single spaces; parsing it gives
// the same bytes.
std::string scrollTextFile(const std::vector<std::uint8_t>& scrollText);

}  // namespace intropack
