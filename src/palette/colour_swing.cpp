#include "palette/colour_swing.hpp"

#include <algorithm>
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
  Palette& current = fader_.CurrentPalette;
  for (std::size_t j = 0; j < SwingComponents; ++j) {
    if (!accumulate(SwingAccumulators[j], SwingSteps[j])) continue;
    std::uint8_t& component = current[SwingFirstComponent + j];
    if (component < SwingTarget[j]) {
      ++component;
    } else if (component > SwingTarget[j]) {
      --component;
    }
  }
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
