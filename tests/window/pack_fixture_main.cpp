// Intro packs for the window's end-to-end test, and what the headless display shows when it
// plays one: the pictures the window must show for the same file.
//   window_pack_fixture write small|untitled FILE
//   window_pack_fixture screenshot PACK REFRESH EXACT.png SCALED.png
// The screenshots are refresh REFRESH of a run without keys, as Print Screen writes it and as
// the window draws it 1280 x 960.
#include <charconv>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "display/pack_file/pack_file.hpp"
#include "intro_run.hpp"
#include "picture/png_picture.hpp"
#include "resources/intro_pack.hpp"
#include "sample_packs.hpp"

namespace {

bool writeFile(const std::string& path, std::span<const std::uint8_t> bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) std::cerr << "window_pack_fixture: cannot write " << path << '\n';
  return static_cast<bool>(out);
}

int writePack(std::string_view which, const std::string& path) {
  if (which != "small" && which != "untitled") {
    std::cerr << "window_pack_fixture: no pack named " << which << '\n';
    return 2;
  }
  resources::Content content = testing_support::smallContent();
  if (which == "untitled") content.title.clear();
  return writeFile(path, resources::writeIntroPack(content)) ? 0 : 1;
}

int screenshot(const std::string& packPath, std::string_view refreshText,
               const std::string& exactPath, const std::string& scaledPath) {
  std::uint64_t refresh = 0;
  const auto [end, ec] =
      std::from_chars(refreshText.data(), refreshText.data() + refreshText.size(), refresh);
  if (ec != std::errc{} || end != refreshText.data() + refreshText.size() || refresh == 0) {
    std::cerr << "window_pack_fixture: bad refresh number " << refreshText << '\n';
    return 2;
  }
  const resources::Content content = display::loadPackFile(packPath);
  std::vector<std::uint8_t> exact;
  std::vector<std::uint8_t> scaled;
  testing_support::runIntro(
      {}, refresh, {},
      [&](const platform::Refresh& shown, display::HeadlessDisplay&) {
        if (shown.number != refresh) return;
        exact = picture::encodeRefreshPng(shown, {});
        scaled = picture::encodeRefreshPng(shown, {true, 4, picture::Aspect::FourThree});
      },
      content);
  if (exact.empty()) {
    std::cerr << "window_pack_fixture: the run ended before refresh " << refresh << '\n';
    return 1;
  }
  return writeFile(exactPath, exact) && writeFile(scaledPath, scaled) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  try {
    if (args.size() == 3 && args[0] == "write") return writePack(args[1], args[2]);
    if (args.size() == 5 && args[0] == "screenshot") {
      return screenshot(args[1], args[2], args[3], args[4]);
    }
  } catch (const std::exception& error) {
    std::cerr << "window_pack_fixture: " << error.what() << '\n';
    return 1;
  }
  std::cerr << "usage: window_pack_fixture write small|untitled FILE\n"
               "       window_pack_fixture screenshot PACK REFRESH EXACT.png SCALED.png\n";
  return 2;
}
