#include "png_reader.hpp"

#include <png.h>

#include <cstdio>
#include <memory>

namespace packer {
namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

[[noreturn]] void onPngError(png_structp png, png_const_charp message) {
  auto* text = static_cast<std::string*>(png_get_error_ptr(png));
  *text = message;
  png_longjmp(png, 1);
}

void onPngWarning(png_structp, png_const_charp) {}

}  // namespace

Image readIndexedPng(const std::string& path) {
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) throw PackError(path + ": cannot be opened");
  std::string pngError;
  png_structp png =
      png_create_read_struct(PNG_LIBPNG_VER_STRING, &pngError, onPngError, onPngWarning);
  if (png == nullptr) throw PackError(path + ": libpng could not start");
  png_infop info = png_create_info_struct(png);
  Image image;
  std::vector<png_bytep> rows;
  std::string problem;
  // libpng reports errors by longjmp: nothing with a destructor may be created between here and
  // the end of the guarded block.
  if (setjmp(png_jmpbuf(png))) {
    problem = pngError.empty() ? "unreadable PNG" : pngError;
  } else {
    png_init_io(png, file.get());
    png_read_info(png, info);
    if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE) {
      problem = "not an indexed (palette) PNG";
    } else {
      png_set_packing(png);
      png_read_update_info(png, info);
      image.width = png_get_image_width(png, info);
      image.height = png_get_image_height(png, info);
      image.pixels.resize(image.width * image.height);
      rows.resize(image.height);
      for (std::size_t y = 0; y < image.height; ++y) rows[y] = &image.pixels[y * image.width];
      png_read_image(png, rows.data());
      png_read_end(png, nullptr);
    }
  }
  png_destroy_read_struct(&png, &info, nullptr);
  if (!problem.empty()) throw PackError(path + ": " + problem);
  return image;
}

}  // namespace packer
