// asset-packer: checks the font and logo sources and writes the resource block as C++.
//   asset-packer FONT.txt LOGO.png OUT.cpp
#include <cstdint>
#include <exception>
#include <iostream>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "files.hpp"
#include "packer.hpp"
#include "png_reader.hpp"
#include "resources/resource_block.hpp"

int main(int argc, char** argv) {
  // argc includes the program name, so three arguments make 4. A wrong count returns 2, while a
  // failure caught below returns 1, so a calling script can tell them apart.
  if (argc != 4) {
    std::cerr << "usage: asset-packer FONT.txt LOGO.png OUT.cpp\n";
    return 2;
  }
  try {
    const std::string fontPath = argv[1];
    const std::string logoPath = argv[2];
    const std::string outPath = argv[3];
    for (const auto& [path, role] : {std::pair{fontPath, "the first argument, FONT.txt,"},
                                     std::pair{logoPath, "the second argument, LOGO.png,"},
                                     std::pair{outPath, "the third argument, OUT.cpp,"}}) {
      if (path.empty()) throw packer::PackError(std::string(role) + " is empty: it names no file");
    }
    // Runs before either source is read, so a refused target is reported ahead of mistakes in the
    // font or logo.
    packer::checkOutputTarget(outPath);
    const packer::FontSource font = packer::parseFont(packer::readText(fontPath), fontPath);
    const packer::Image logo =
        packer::readIndexedPng(logoPath, packer::LogoWidth, packer::LogoHeight);
    const std::vector<std::uint8_t> block =
        packer::buildBlock(font, packer::builtinPalette(), logo);
    // The checks and the encoding are finished by now, so a source that breaks a rule throws
    // before writeOutput is reached.
    packer::writeOutput(outPath, packer::blockAsCpp(block));
    // The span borrows from block. The offset must match the layout buildBlock writes, or
    // countRuns would take palette bytes for pixel data.
    const auto data =
        std::span<const std::uint8_t>(block).subspan(resources::PicturePixelDataOffset);
    const packer::RunStats stats = packer::countRuns(data, packer::LogoWidth);
    std::cout << "asset-packer: block " << block.size() << " bytes, pixel data " << data.size()
              << " bytes, " << stats.runs << " runs (" << stats.runsCrossingRowEnd
              << " cross a row end)\n";
  } catch (const std::exception& e) {
    std::cerr << "asset-packer: " << e.what() << '\n';
    return 1;
  }
  return 0;
}
