// The built-in palette, laid out for the glyph bands, the colour swing and the logo ramp.
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "packer.hpp"
#include "packer_internal.hpp"

namespace packer {
namespace {

using internal::BlueBand;
using internal::Colour;
using internal::entry;

void setEntry(Palette& p, std::size_t i, Colour c) {
  p[i * 3] = static_cast<std::uint8_t>(c.r);
  p[i * 3 + 1] = static_cast<std::uint8_t>(c.g);
  p[i * 3 + 2] = static_cast<std::uint8_t>(c.b);
}

// A ramp from `from` to `to` in `steps` entries; a channel with a larger exponent falls away
// sooner, which turns yellow into orange and red on the way down rather than into brown.
void setRamp(Palette& p, std::size_t first, std::size_t steps, Colour from, Colour to,
             std::array<double, 3> exponents) {
  for (std::size_t k = 0; k < steps; ++k) {
    const double t = static_cast<double>(k) / static_cast<double>(steps - 1);
    auto channel = [&](int a, int b, double e) {
      return static_cast<int>(std::lround(b + (a - b) * std::pow(1.0 - t, e)));
    };
    setEntry(p, first + k,
             {channel(from.r, to.r, exponents[0]), channel(from.g, to.g, exponents[1]),
              channel(from.b, to.b, exponents[2])});
  }
}

}  // namespace

Palette builtinPalette() {
  Palette p{};
  for (std::size_t i = 0; i < 8; ++i) setEntry(p, 1 + i, BlueBand[i]);
  setEntry(p, 9, {60, 60, 60});
  setRamp(p, 10, 7, {60, 52, 27}, {19, 0, 0}, {1.0, 1.7, 2.4});
  setEntry(p, 17, {60, 60, 60});
  setRamp(p, 18, 7, {63, 42, 42}, {14, 8, 8}, {1.0, 1.0, 1.0});
  setEntry(p, 25, {63, 63, 63});
  setRamp(p, 26, 7, {56, 46, 46}, {15, 0, 0}, {1.0, 1.6, 1.6});
  // Bands 32, 40 and 48 repeat 8, 24 and 0 with a darker or bluer last entry.
  for (std::size_t i = 0; i < 7; ++i) {
    setEntry(p, 33 + i, entry(p, 9 + i));
    setEntry(p, 41 + i, entry(p, 25 + i));
    setEntry(p, 49 + i, entry(p, 1 + i));
  }
  setEntry(p, 40, {20, 0, 0});
  setEntry(p, 48, {14, 0, 0});
  setEntry(p, 56, {0, 0, 20});
  setEntry(p, 57, {63, 63, 63});
  setEntry(p, 58, {37, 63, 36});
  for (std::size_t i = 59; i <= 96; ++i) setEntry(p, i, {63, 0, 0});
  // One orange hue, red falling evenly from 63 to 1 over 62 entries.
  for (int k = 0; k < 62; ++k) {
    const int r = static_cast<int>(std::lround(63.0 - k * 62.0 / 61.0));
    setEntry(p, static_cast<std::size_t>(144 + k),
             {r, static_cast<int>(std::lround(r * 22.0 / 63.0)),
              static_cast<int>(std::lround(r * 2.0 / 63.0))});
  }
  setEntry(p, 255, {63, 63, 63});
  return p;
}

}  // namespace packer
