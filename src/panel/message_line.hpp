#pragma once
// Renders one message line, with its colour codes, into PanelText.

#include <cstdint>

#include "resources/font.hpp"
#include "resources/picture.hpp"

namespace panel {

// Draws glyph `index` unscaled with its top-left pixel at `destination` of a panel buffer; pixels
// of 0 leave the buffer unchanged. A cell that would leave the buffer, or a glyph past the end of
// the font block, draws nothing.
void drawGlyph(const resources::Font& font, std::uint8_t index, resources::PanelBuffer& buffer,
               std::uint16_t destination);

// text: a `MessageLine`'s bytes after its x, up to and including the terminator.
void drawMessageLine(resources::Font& font, const std::uint8_t* text,
                     resources::PanelBuffer& buffer, std::uint16_t destination);

}  // namespace panel
