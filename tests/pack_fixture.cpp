// Writes the intro packs the page's tests open, and reads a pack as the programs do:
//
//   pack_fixture write DIR    writes DIR/builtin.intropack (the built-in content, packed),
//                             DIR/own.intropack (a small pack with a font, logo, colours and
//                             texts of its own) and DIR/markup.intropack (the small pack with
//                             markup in its title and author)
//   pack_fixture read FILE    prints the reader's fault, or "accepted"
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string_view>
#include <vector>

#include "resources/content.hpp"
#include "resources/intro_pack.hpp"
#include "sample_packs.hpp"

namespace {

bool write(const std::filesystem::path& file, const resources::Content& content) {
  const std::vector<std::uint8_t> bytes = resources::writeIntroPack(content);
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view command = argc == 3 ? argv[1] : "";
  if (command == "write") {
    const std::filesystem::path dir = argv[2];
    resources::Content markup = testing_support::smallContent();
    markup.title = "<img src=x onerror=alert(1)>";
    markup.author = "<b>bold</b> & <i>co</i>";
    if (!write(dir / "builtin.intropack", resources::builtinContent()) ||
        !write(dir / "own.intropack", testing_support::smallContent()) ||
        !write(dir / "markup.intropack", markup)) {
      std::cerr << "pack_fixture: cannot write into " << dir << '\n';
      return 1;
    }
    return 0;
  }
  if (command == "read") {
    std::ifstream file(argv[2], std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                          std::istreambuf_iterator<char>());
    const resources::PackReading reading = resources::readIntroPack(bytes);
    std::cout << (reading.content ? "accepted" : reading.fault.describe()) << '\n';
    return 0;
  }
  std::cerr << "usage: pack_fixture write DIR | pack_fixture read FILE\n";
  return 2;
}
