#pragma once
// logo.png: the logo as a person draws it, and back.
//
// Any PNG up to the logo area's size, centred in it. An indexed PNG whose pixels use only
// the palette entries the logo may have (0 for the background, 144 to 205; 144 and 145 in their
// built-in colours) keeps its indices and its colours for entries 146 to 205, so the built-in
// logo packs to exactly the built-in picture. Any other PNG is taken as colours: each pixel laid
// over the black background, transparent ones become the background 0, and the colours are
// reduced to the 60 entries 146 to 205.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace intropack {

struct Logo {
  std::vector<std::uint8_t> picture;  // the picture format: header, palette, pixel data
  std::size_t colours = 0;            // palette entries the pixels use, the background apart
  std::vector<std::string> notes;     // what became of the PNG's colours, where worth a word
};

Logo makeLogo(const std::string& path);

// A picture (as in the resource block, header first) as an indexed PNG of the logo's size with its
// palette; makeLogo gives the picture back from it.
std::vector<std::uint8_t> logoPng(std::span<const std::uint8_t> picture);

}  // namespace intropack
