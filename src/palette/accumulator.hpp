#pragma once

#include <cstdint>

namespace palette {

// Adds the rate to an 8-bit accumulator and reports the carry out: one palette unit gathered.
// Fades and the colour swing share this fixed-point scheme.
inline bool accumulate(std::uint8_t& accumulator, std::uint8_t step) {
  const auto sum = static_cast<std::uint8_t>((accumulator + step) % 256U);
  const bool carry = sum < accumulator;  // the sum wrapped past 255
  accumulator = sum;
  return carry;
}

}  // namespace palette
