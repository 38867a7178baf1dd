#pragma once
// A small integer oscillator whose positions fill a ring of 256 depths; the scroller's
// character slots read the oldest ones, so the wave travels along the line.

#include <array>
#include <cstdint>

namespace scroller {

struct DepthOscillator {
  std::uint16_t position = 282;
  std::uint16_t centre = 282;
  std::uint16_t velocity = 9;  // two's complement
  std::uint16_t acceleration = 1;
};

class DepthWave {
 public:
  void buildDepthRing();
  void stepDepthOscillator();

  DepthOscillator oscillator;
  std::array<std::uint16_t, 256> DepthRing{};
  std::uint8_t DepthHead = 0;
};

}  // namespace scroller
