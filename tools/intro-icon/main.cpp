// intro-icon SIZE FILE [SIZE FILE ...]: writes the program's icon, drawn from the built-in
// logo, as SIZE x SIZE PNGs. Run by the build; each file appears whole or not at all.
#include <png.h>

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "logo_icon.hpp"
#include "resources/resource_block.hpp"

namespace {

constexpr std::size_t MaxSize = 1024;

bool writePng(const icon::RgbaImage& image, const std::string& path, std::string& problem) {
  const std::string part = path + ".part";
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width);
  png.height = static_cast<png_uint_32>(image.height);
  png.format = PNG_FORMAT_RGBA;
  if (png_image_write_to_file(&png, part.c_str(), 0, image.rgba.data(), 0, nullptr) == 0) {
    problem = png.message;
    png_image_free(&png);
    std::remove(part.c_str());
    return false;
  }
  std::error_code error;
  std::filesystem::rename(part, path, error);
  if (error) {
    problem = error.message();
    std::remove(part.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc % 2 == 0) {
    std::fprintf(stderr, "usage: intro-icon SIZE FILE [SIZE FILE ...]\n");
    return 2;
  }
  const icon::LogoArt art = icon::decodeLogo(resources::builtinResourceBlock());
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string_view text = argv[i];
    std::size_t size = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), size);
    if (ec != std::errc{} || end != text.data() + text.size() || size < 16 || size > MaxSize) {
      std::fprintf(stderr, "intro-icon: size \"%s\" is not a whole number from 16 to %zu\n",
                   argv[i], MaxSize);
      return 2;
    }
    std::string problem;
    if (!writePng(icon::logoIcon(art, size), argv[i + 1], problem)) {
      std::fprintf(stderr, "intro-icon: %s: %s\n", argv[i + 1], problem.c_str());
      return 1;
    }
  }
  return 0;
}
