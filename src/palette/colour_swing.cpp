#include "palette/colour_swing.hpp"

#include <algorithm>
#include <array>
#include <span>

#include "palette/accumulator.hpp"

namespace palette {

namespace {

constexpr std::size_t SwingFirstComponent = SwingFirstEntry * 3;
constexpr std::uint8_t SwingPeriod = 64;

}  // namespace

void ColourSwing::startColourSwing() {
  buildExchangedTarget();
  prepareSwing();
  SwingTimer = SwingPeriod;
}

void ColourSwing::colourSwingFrame() {
  swingStep();
  --SwingTimer;
  if (SwingTimer != 0) return;
  SwingTimer = SwingPeriod;
  if (SwingTargetIsPlain != 0) {
    buildExchangedTarget();
    SwingTargetIsPlain = 0;
  } else {
    buildPlainTarget();
    SwingTargetIsPlain = 1;
  }
  prepareSwing();
}

void ColourSwing::prepareSwing() {
  const Palette& current = fader_.CurrentPalette;
  for (std::size_t j = 0; j < SwingComponents; ++j) {
    auto d = static_cast<std::uint8_t>((256U + SwingTarget[j] - current[SwingFirstComponent + j]) %
                                       256U);
    // Counted the other way when the byte difference wrapped: for 0 to 63 this is |difference|.
    if (d >= 64) d = static_cast<std::uint8_t>((256U - d) % 256U);
    SwingSteps[j] = static_cast<std::uint8_t>((4U * d) % 256U);
  }
  SwingAccumulators.fill(0);
}

void ColourSwing::swingStep() {
  // Stepped on a copy of the swing's components, so that no other buffer can alias them: the
  // loop then compiles to vectors, and selects, where branches would mispredict on the
  // irregular carries.
  Palette& current = fader_.CurrentPalette;
  std::array<std::uint8_t, SwingComponents> components;
  std::copy_n(current.begin() + SwingFirstComponent, SwingComponents, components.begin());
  for (std::size_t j = 0; j < SwingComponents; ++j) {
    const bool carry = accumulate(SwingAccumulators[j], SwingSteps[j]);
    const std::uint8_t c = components[j];
    const std::uint8_t target = SwingTarget[j];
    const std::uint8_t moved = c < target   ? static_cast<std::uint8_t>(c + 1)
                               : c > target ? static_cast<std::uint8_t>(c - 1)
                                            : c;
    components[j] = carry ? moved : c;
  }
  std::copy_n(components.begin(), SwingComponents, current.begin() + SwingFirstComponent);
  platform_.waitForRetrace();
  platform_.writePaletteRegisters(
      std::span<const std::uint8_t>(fader_.CurrentPalette.data(), SwingUploadBytes));
}

void ColourSwing::buildExchangedTarget() {
  const Palette& base = fader_.BasePalette;
  for (std::size_t k = 0; k < SwingComponents / 3; ++k) {
    const std::size_t entry = (SwingFirstEntry + k) * 3;
    SwingTarget[3 * k] = base[entry + 2];
    SwingTarget[3 * k + 1] = base[entry + 1];
    SwingTarget[3 * k + 2] = base[entry];
  }
}

void ColourSwing::buildPlainTarget() {
  // Entries 0 to 15 stand for 128 to 143, whose base is a copy of them.
  const Palette& base = fader_.BasePalette;
  const auto after = std::copy_n(base.begin(), 16 * 3, SwingTarget.begin());
  std::copy_n(base.begin() + 144 * 3, 64 * 3, after);
}

}  // namespace palette
