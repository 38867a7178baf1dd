/*
 * Fades by adding a rate to an 8-bit accumulator for each component and moving the colour by one
 * on a carry; prepareFade must come before a fade's first step.
 */
#include "palette/fader.hpp"

#include "palette/accumulator.hpp"

namespace palette {

void Fader::prepareFade() {
  for (std::size_t i = 0; i < PaletteBytes; ++i) {
    // Over 64 steps this carries exactly base times: 63 gives 252, and 64 * 252 = 63 * 256.
    FadeSteps[i] = static_cast<std::uint8_t>((4U * BasePalette[i]) % 256U);
  }
  FadeAccumulators.fill(0);
}

void Fader::fadeInStep() {
  for (std::size_t i = 0; i < PaletteBytes; ++i) {
    // Inequality, not "below": a fade-in always starts at or under the base.
    if (accumulate(FadeAccumulators[i], FadeSteps[i]) && CurrentPalette[i] != BasePalette[i]) {
      ++CurrentPalette[i];
    }
  }
  uploadPalette();
}

void Fader::fadeOutStep() {
  for (std::size_t i = 0; i < PaletteBytes; ++i) {
    if (accumulate(FadeAccumulators[i], FadeSteps[i]) && CurrentPalette[i] != 0) {
      --CurrentPalette[i];
    }
  }
  uploadPalette();
}

void Fader::uploadPalette() {
  platform_.waitForRetrace();
  platform_.writePaletteRegisters(CurrentPalette);
}

}  // namespace palette
