#include "palette/fader.hpp"

namespace palette {

namespace {

// Adds the rate to the accumulator in 8 bits and reports the carry out: one palette unit
// gathered.
bool accumulate(std::uint8_t& accumulator, std::uint8_t step) {
  const unsigned sum = static_cast<unsigned>(accumulator) + step;
  accumulator = static_cast<std::uint8_t>(sum % 256U);
  return sum >= 256U;
}

}  // namespace

void Fader::prepareFade() {
  for (std::size_t i = 0; i < PaletteBytes; ++i) {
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
