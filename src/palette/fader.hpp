#pragma once
// Proportional fades of the whole palette between black and `BasePalette` in 64 steps.

#include <array>
#include <cstdint>

#include "platform/platform.hpp"

namespace palette {

using platform::Palette;
using platform::PaletteBytes;

class Fader {
 public:
  explicit Fader(platform::Platform& platform) : platform_(platform) {}

  void prepareFade();
  void fadeInStep();
  void fadeOutStep();
  void uploadPalette();

  Palette BasePalette{};
  Palette CurrentPalette{};
  std::array<std::uint8_t, PaletteBytes> FadeSteps{};
  std::array<std::uint8_t, PaletteBytes> FadeAccumulators{};

 private:
  platform::Platform& platform_;
};

}  // namespace palette
