#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "packer.hpp"

namespace packer {

// An indexed PNG of exactly width x height (any bit depth) as one palette index per pixel, with
// its palette. Another size is refused from the header, before pixel memory is obtained.
Image readIndexedPng(const std::string& path, std::size_t width, std::size_t height);

// Any PNG of at most maxWidth x maxHeight, as its file holds it: an indexed one as one index a
// pixel with its palette and each entry's opacity, any other as 8-bit red, green, blue and
// alpha a pixel (grey widened, 16 bits scaled, opaque where the file has no alpha). A larger
// one is refused from the header, before pixel memory is obtained.
struct AnyPng {
  std::size_t width = 0;
  std::size_t height = 0;
  bool indexed = false;
  std::vector<std::uint8_t> pixels;   // indexed: 1 byte a pixel; otherwise 4 (RGBA)
  std::vector<std::uint8_t> colours;  // indexed: red, green, blue per palette entry
  std::vector<std::uint8_t> opacity;  // indexed: alpha per palette entry, 255 unless tRNS says
};
AnyPng readAnyPng(const std::string& path, std::size_t maxWidth, std::size_t maxHeight);

}  // namespace packer
