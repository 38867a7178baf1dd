// intro_pack_seeds DIR: writes the fuzzer's seed packs into DIR: the built-in content, the
// same with its font carried as its own, and a small pack with a shorter font of its own.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "resources/intro_pack.hpp"
#include "sample_packs.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: intro_pack_seeds DIR\n");
    return 2;
  }
  const std::string folder = argv[1];
  const std::vector<std::pair<std::string, resources::Content>> seeds = {
      {"builtin.intropack", resources::builtinContent()},
      {"builtin-own-font.intropack", testing_support::builtinWithOwnFont()},
      {"small.intropack", testing_support::smallContent()},
  };
  for (const auto& [name, content] : seeds) {
    const std::vector<std::uint8_t> pack = resources::writeIntroPack(content);
    const std::string path = folder + "/" + name;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(pack.data()),
              static_cast<std::streamsize>(pack.size()));
    if (!out.flush()) {
      std::fprintf(stderr, "intro_pack_seeds: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
