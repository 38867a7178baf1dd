#pragma once
// Swings palette entries 128 to 207 between their own colours and the red-blue exchanged ones,
// 64 frames each way.

#include <array>
#include <cstdint>

#include "palette/fader.hpp"

namespace palette {

inline constexpr std::size_t SwingFirstEntry = 128;
inline constexpr std::size_t SwingComponents = 240;   // entries 128 to 207
inline constexpr std::size_t SwingUploadBytes = 624;  // entries 0 to 207

class ColourSwing {
 public:
  ColourSwing(Fader& fader, platform::Platform& platform) : fader_(fader), platform_(platform) {}

  void startColourSwing();
  void colourSwingFrame();
  void prepareSwing();
  void swingStep();
  void buildExchangedTarget();
  void buildPlainTarget();

  std::array<std::uint8_t, SwingComponents> SwingTarget{};
  std::array<std::uint8_t, SwingComponents> SwingSteps{};
  std::array<std::uint8_t, SwingComponents> SwingAccumulators{};
  std::uint8_t SwingTimer = 0;
  std::uint8_t SwingTargetIsPlain = 0;

 private:
  Fader& fader_;
  platform::Platform& platform_;
};

}  // namespace palette
