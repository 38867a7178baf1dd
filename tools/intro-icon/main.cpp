// intro-icon [--maskable] SIZE FILE [[--maskable] SIZE FILE ...]: writes the program's icon,
// drawn from the built-in logo, as SIZE x SIZE PNGs; --maskable makes the next one the icon for
// platforms that cut it to a shape of their own. Run by the build; each file appears whole or
// not at all.
#include <png.h>

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

#include "logo_icon.hpp"
#include "resources/resource_block.hpp"

namespace {

constexpr std::size_t MaxSize = 1024;

// A file that cannot be written; what() names the file and the reason.
class WriteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// libpng's state for one image, freed however the write ends.
class PngImage {
 public:
  PngImage() { image_.version = PNG_IMAGE_VERSION; }
  ~PngImage() { png_image_free(&image_); }
  PngImage(const PngImage&) = delete;
  PngImage& operator=(const PngImage&) = delete;

  png_image& get() { return image_; }

 private:
  png_image image_{};
};

void writePng(const icon::RgbaImage& image, const std::string& path) {
  const std::string part = path + ".part";
  {
    PngImage png;
    png.get().width = static_cast<png_uint_32>(image.width);
    png.get().height = static_cast<png_uint_32>(image.height);
    png.get().format = PNG_FORMAT_RGBA;
    if (png_image_write_to_file(&png.get(), part.c_str(), 0, image.rgba.data(), 0, nullptr) == 0) {
      const std::string why = png.get().message;
      std::remove(part.c_str());
      throw WriteError(path + ": " + why);
    }
  }
  std::error_code error;
  std::filesystem::rename(part, path, error);
  if (error) {
    std::remove(part.c_str());
    throw WriteError(path + ": " + error.message());
  }
}

}  // namespace

int main(int argc, char** argv) {
  constexpr const char* Usage =
      "usage: intro-icon [--maskable] SIZE FILE [[--maskable] SIZE FILE ...]\n";
  if (argc < 3) {
    std::fprintf(stderr, "%s", Usage);
    return 2;
  }
  const icon::LogoArt art = icon::decodeLogo(resources::builtinResourceBlock());
  for (int i = 1; i < argc; i += 2) {
    const bool maskable = std::string_view(argv[i]) == "--maskable";
    if (maskable) ++i;
    if (i + 1 >= argc) {
      std::fprintf(stderr, "%s", Usage);
      return 2;
    }
    const std::string_view text = argv[i];
    std::size_t size = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), size);
    if (ec != std::errc{} || end != text.data() + text.size() || size < 16 || size > MaxSize) {
      std::fprintf(stderr, "intro-icon: size \"%s\" is not a whole number from 16 to %zu\n",
                   argv[i], MaxSize);
      return 2;
    }
    try {
      writePng(maskable ? icon::maskableIcon(art, size) : icon::logoIcon(art, size), argv[i + 1]);
    } catch (const WriteError& error) {
      std::fprintf(stderr, "intro-icon: %s\n", error.what());
      return 1;
    }
  }
  return 0;
}
