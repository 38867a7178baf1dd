#pragma once
// CRC-32 as PNG and zlib compute it (reflected polynomial EDB88320h, all ones in and out), for
// the intro pack's checksum. Written out here: the page's WebAssembly build has no zlib.

#include <cstdint>
#include <span>

namespace resources {

std::uint32_t crc32(std::span<const std::uint8_t> bytes);

}  // namespace resources
