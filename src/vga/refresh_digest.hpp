#pragma once
// The digest of a refresh: FNV-1a (32 bits) over what it shows, in the order of intro-record's
// raw records (the mode byte, the pixels, the palette), so a raw record's bytes digest alike.
// The page's virtual clock reports it for every refresh, and the native runs its tests compare
// with print it.

#include <cstdint>
#include <span>

#include "platform/refresh.hpp"

namespace vga {

inline constexpr std::uint32_t DigestBasis = 2166136261U;

// `digest` carried on over `bytes`.
constexpr std::uint32_t digestBytes(std::uint32_t digest, std::span<const std::uint8_t> bytes) {
  for (const std::uint8_t byte : bytes) digest = (digest ^ byte) * 16777619U;
  return digest;
}

constexpr std::uint32_t refreshDigest(const platform::Refresh& refresh) {
  std::uint32_t digest = digestBytes(DigestBasis, {&refresh.mode, 1});
  digest = digestBytes(digest, refresh.pixels);
  return digestBytes(digest, refresh.palette);
}

}  // namespace vga
