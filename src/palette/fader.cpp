#include "palette/fader.hpp"

namespace palette {

void Fader::prepareFade() {}

void Fader::fadeInStep() {
  uploadPalette();
}

void Fader::fadeOutStep() {
  uploadPalette();
}

void Fader::uploadPalette() {
  platform_.waitForRetrace();
  platform_.writePaletteRegisters(CurrentPalette);
}

}  // namespace palette
