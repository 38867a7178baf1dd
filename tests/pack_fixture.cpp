// Writes the intro packs the page's tests open, and reads a pack as the programs do:
//
//   pack_fixture write DIR    writes DIR/builtin.intropack (the built-in content, packed),
//                             DIR/own.intropack (a scroll text and messages of its own) and
//                             DIR/markup.intropack (own, with markup in its title and author)
//   pack_fixture read FILE    prints the reader's fault, or "accepted"
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "resources/content.hpp"
#include "resources/intro_pack.hpp"

namespace {

// A message line centred as the built-in ones are, in one colour.
void addLine(resources::Content& c, std::uint8_t colour, std::string_view text) {
  c.lineOffsets.push_back(static_cast<std::uint32_t>(c.messageLines.size()));
  c.messageLines.push_back(static_cast<std::uint8_t>((320 - 15 * text.size()) / 2));
  c.messageLines.push_back(1);
  c.messageLines.push_back(colour);
  c.messageLines.insert(c.messageLines.end(), text.begin(), text.end());
  c.messageLines.push_back(0);
}

resources::Content own() {
  resources::Content c = resources::builtinContent();
  c.title = "Pack of our own";
  c.author = "The page's tests";
  const std::string_view text =
      "                      HELLO FROM A pack, PLAYED IN THE PAGE AS IN THE RECORDER...   ";
  c.scrollText.assign(text.begin(), text.end());
  c.scrollText.push_back(0);
  c.messageLines.clear();
  c.lineOffsets.clear();
  addLine(c, 32, "@ A PACK @");
  addLine(c, 136, "OF OUR OWN");
  addLine(c, 48, "1 2 3");
  c.messageTable = {0, 1, 2, 1};
  return c;
}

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
    resources::Content markup = own();
    markup.title = "<img src=x onerror=alert(1)>";
    markup.author = "<b>bold</b> & <i>co</i>";
    if (!write(dir / "builtin.intropack", resources::builtinContent()) ||
        !write(dir / "own.intropack", own()) || !write(dir / "markup.intropack", markup)) {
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
