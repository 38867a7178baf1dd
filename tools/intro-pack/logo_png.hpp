#pragma once
// logo.png as a file: read with libpng for makeLogo (logo_source.hpp), and written back.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "logo_source.hpp"

namespace intropack {

// Any PNG up to the logo area's size; a larger one is refused from its header alone.
LogoPixels readLogoPng(const std::string& path);

Logo makeLogo(const std::string& path);

// A picture (as in the resource block, header first) as an indexed PNG of the logo's size with its
// palette; makeLogo gives the picture back from it.
std::vector<std::uint8_t> logoPng(std::span<const std::uint8_t> picture);

}  // namespace intropack
