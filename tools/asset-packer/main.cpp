// asset-packer: checks the font and logo sources and writes the resource block as C++.
//   asset-packer FONT.txt LOGO.png OUT.cpp
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include "packer.hpp"
#include "png_reader.hpp"

namespace {

std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw packer::PackError(path + ": cannot be opened");
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Through a temporary file, so a failed run never leaves a half-written block for the build.
void writeText(const std::string& path, const std::string& text) {
  const std::string temporary = path + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) throw packer::PackError(temporary + ": cannot be written");
  }
  std::error_code ec;
  std::filesystem::rename(temporary, path, ec);
  if (ec) throw packer::PackError(path + ": " + ec.message());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: asset-packer FONT.txt LOGO.png OUT.cpp\n";
    return 2;
  }
  try {
    const std::string fontPath = argv[1];
    const packer::Font font = packer::parseFont(readText(fontPath), fontPath);
    packer::Image logo = packer::readIndexedPng(argv[2]);
    std::vector<std::uint8_t> block;
    try {
      block = packer::buildBlock(font, packer::builtinPalette(), logo);
    } catch (const packer::PackError& e) {
      // The font and logo messages name the glyph or pixel; say which source it is in.
      const std::string what = e.what();
      throw packer::PackError((what.rfind("logo", 0) == 0      ? std::string(argv[2])
                               : what.rfind("palette", 0) == 0 ? std::string("palette")
                                                               : fontPath) +
                              ": " + what);
    }
    writeText(argv[3], packer::blockAsCpp(block));
    const auto data = std::span<const std::uint8_t>(block).subspan(19595);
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
