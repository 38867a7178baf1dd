#include "panel/message_line.hpp"

namespace panel {

void drawGlyph(const resources::Font& /*font*/, std::uint8_t /*index*/,
               resources::PanelBuffer& /*buffer*/, std::uint16_t /*destination*/) {}

void drawMessageLine(resources::Font& /*font*/, const std::uint8_t* /*text*/,
                     resources::PanelBuffer& /*buffer*/, std::uint16_t /*destination*/) {}

}  // namespace panel
