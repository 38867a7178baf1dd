#include "scroller/glyph_blitter.hpp"

namespace scroller {

void drawGlyphScaled(const resources::Font& /*font*/, VirtualScreen& /*virtualScreen*/,
                     std::uint8_t /*glyph*/, std::uint16_t /*destination*/, std::uint16_t /*depth*/,
                     BlitMode /*mode*/) {}

}  // namespace scroller
