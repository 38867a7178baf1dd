#include "resources/picture.hpp"

namespace resources {

void loadPicturePalette(std::span<const std::uint8_t> /*block*/,
                        platform::Palette& /*basePalette*/) {}

void drawLogo(std::span<const std::uint8_t> /*block*/, platform::VideoMemory& /*videoMemory*/,
              PanelBuffer& /*panelBackground*/) {}

}  // namespace resources
