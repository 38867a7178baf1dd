// text-font-packer: checks the text mode's font source and writes its glyph table as C++.
//   text-font-packer TEXT_FONT.txt OUT.cpp
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>

#include "text_font_packer.hpp"

namespace {

std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw packer::PackError(path + ": cannot be opened");
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Through a temporary file, so a failed run never leaves a half-written table for the build.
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
  if (argc != 3) {
    std::cerr << "usage: text-font-packer TEXT_FONT.txt OUT.cpp\n";
    return 2;
  }
  try {
    const std::string fontPath = argv[1];
    const packer::TextFont font = packer::parseTextFont(readText(fontPath), fontPath);
    std::string cpp;
    try {
      cpp = packer::textFontAsCpp(font);
    } catch (const packer::PackError& e) {
      throw packer::PackError(fontPath + ": " + e.what());
    }
    writeText(argv[2], cpp);
  } catch (const std::exception& e) {
    std::cerr << "text-font-packer: " << e.what() << '\n';
    return 1;
  }
  return 0;
}
