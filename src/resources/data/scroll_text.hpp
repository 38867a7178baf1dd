#pragma once
// Placeholder scroll text until the real one lands.

#include <array>
#include <cstdint>
#include <string_view>

namespace resources {
namespace detail {
constexpr std::string_view ScrollTextSource = "                      SCROLL TEXT";

template <std::size_t N>
constexpr std::array<std::uint8_t, N + 1> terminated(std::string_view text) {
  std::array<std::uint8_t, N + 1> bytes{};
  for (std::size_t i = 0; i < N; ++i) bytes[i] = static_cast<std::uint8_t>(text[i]);
  return bytes;
}
}  // namespace detail

// `ScrollText` with its terminating 0.
inline constexpr auto ScrollText =
    detail::terminated<detail::ScrollTextSource.size()>(detail::ScrollTextSource);

}  // namespace resources
