#include "palette/colour_swing.hpp"

#include <span>

namespace palette {

void ColourSwing::startColourSwing() {}

void ColourSwing::colourSwingFrame() {
  swingStep();
}

void ColourSwing::prepareSwing() {}

void ColourSwing::swingStep() {
  platform_.waitForRetrace();
  platform_.writePaletteRegisters(
      std::span<const std::uint8_t>(fader_.CurrentPalette.data(), SwingUploadBytes));
}

void ColourSwing::buildExchangedTarget() {}

void ColourSwing::buildPlainTarget() {}

}  // namespace palette
