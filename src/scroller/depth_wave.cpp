#include "scroller/depth_wave.hpp"

namespace scroller {
namespace {

// The position moves with the velocity of before the step; the test uses the new position.
void oscillatorStep(DepthOscillator& o) {
  o.position = static_cast<std::uint16_t>(o.position + o.velocity);
  if (o.position > o.centre) {
    o.velocity = static_cast<std::uint16_t>(o.velocity - o.acceleration);
  } else {
    o.velocity = static_cast<std::uint16_t>(o.velocity + o.acceleration);
  }
}

}  // namespace

void DepthWave::buildDepthRing() {
  // 257 steps: the first lands in entry 255, the rest fill 0 to 255, so entry 255 ends with
  // the newest position and the ring's order matches the head.
  oscillatorStep(oscillator);
  DepthRing[255] = oscillator.position;
  for (std::size_t i = 0; i < DepthRing.size(); ++i) {
    oscillatorStep(oscillator);
    DepthRing[i] = oscillator.position;
  }
  DepthHead = 255;
}

void DepthWave::stepDepthOscillator() {
  oscillatorStep(oscillator);
  DepthHead = static_cast<std::uint8_t>(DepthHead + 1);
  DepthRing[DepthHead] = oscillator.position;
}

}  // namespace scroller
