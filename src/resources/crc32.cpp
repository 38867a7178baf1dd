/*
 * Computes the CRC-32 of a byte span with one table lookup per byte, from a table built at compile
 * time.
 */
#include "resources/crc32.hpp"

#include <array>

namespace resources {
namespace {

constexpr std::array<std::uint32_t, 256> makeTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < table.size(); ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1u) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}

constexpr std::array<std::uint32_t, 256> Table = makeTable();

}  // namespace

std::uint32_t crc32(std::span<const std::uint8_t> bytes) {
  std::uint32_t c = 0xFFFFFFFFu;
  for (const std::uint8_t b : bytes) c = Table[(c ^ b) & 0xFFu] ^ (c >> 8);
  // Empty input leaves the start value as it was, and this inversion makes it 0.
  return c ^ 0xFFFFFFFFu;
}

}  // namespace resources
