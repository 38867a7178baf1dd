#pragma once
// The logo's colours reduced to the palette entries it may use: median cut, then k-means, both
// in Oklab, where a distance is close to how different two colours look. Only the four basic
// operations of IEEE arithmetic are used (roots by Newton's method, no library functions), so
// the same colours give the same palette on every machine.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace intropack {

struct Rgb6 {
  std::uint8_t r = 0, g = 0, b = 0;  // 0 to 63, as the palette holds them
  bool operator==(const Rgb6&) const = default;
};

struct Reduction {
  std::vector<Rgb6> palette;         // at most the entries asked for, lightest first
  std::vector<std::size_t> mapping;  // each input colour's palette index
};

// `colours` are distinct, each shown by `weights[i]` pixels.
Reduction reduceColours(std::span<const Rgb6> colours, std::span<const std::size_t> weights,
                        std::size_t entries);

}  // namespace intropack
