#include "scroller/depth_wave.hpp"

namespace scroller {

void DepthWave::buildDepthRing() {}

void DepthWave::stepDepthOscillator() {}

}  // namespace scroller
