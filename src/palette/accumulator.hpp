#pragma once

#include <cstdint>

namespace palette {

// Adds the rate to an 8-bit accumulator and reports the carry out: one palette unit gathered.
// Fades and the colour swing share this fixed-point scheme.
inline bool accumulate(std::uint8_t& accumulator, std::uint8_t step) {
  const unsigned sum = static_cast<unsigned>(accumulator) + step;
  accumulator = static_cast<std::uint8_t>(sum % 256U);
  return sum >= 256U;
}

}  // namespace palette
