// text-font-packer: checks the text mode's font source and writes its glyph table as C++.
//   text-font-packer TEXT_FONT.txt OUT.cpp
#include <exception>
#include <iostream>
#include <string>

#include "files.hpp"
#include "text_font_packer.hpp"

// Returns 2 for a wrong number of arguments, 1 for a failure reported on stderr and 0 on success.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: text-font-packer TEXT_FONT.txt OUT.cpp\n";
    return 2;
  }
  try {
    const std::string fontPath = argv[1];
    const std::string outPath = argv[2];
    if (fontPath.empty()) {
      throw packer::PackError("the first argument, TEXT_FONT.txt, is empty: it names no file");
    }
    if (outPath.empty()) {
      throw packer::PackError("the second argument, OUT.cpp, is empty: it names no file");
    }
    // The target is checked before the font is read, so a bad output path is reported first.
    packer::checkOutputTarget(outPath);
    const packer::TextFont font = packer::parseTextFont(packer::readText(fontPath), fontPath);
    std::string cpp;
    try {
      cpp = packer::textFontAsCpp(font);
    } catch (const packer::PackError& e) {
      // textFontAsCpp is not given the file's name, so it is put in front here; parseTextFont
      // receives it as an argument.
      throw packer::PackError(fontPath + ": " + e.what());
    }
    packer::writeOutput(outPath, cpp);
  } catch (const std::exception& e) {
    std::cerr << "text-font-packer: " << e.what() << '\n';
    return 1;
  }
  return 0;
}
