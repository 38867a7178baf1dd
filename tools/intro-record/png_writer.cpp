#include "png_writer.hpp"

#include <png.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace record {
namespace {

struct File {
  std::FILE* f = nullptr;
  ~File() {
    if (f != nullptr) std::fclose(f);
  }
};

// Writes rows with libpng; colourType is PNG_COLOR_TYPE_PALETTE or PNG_COLOR_TYPE_RGB.
bool writePng(const std::string& path, std::size_t width, std::size_t height, int colourType,
              const std::uint8_t* data, std::size_t rowBytes, const png_color* palette,
              std::string& error) {
  File file;
  file.f = std::fopen(path.c_str(), "wb");
  if (file.f == nullptr) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (png == nullptr || info == nullptr) {
    png_destroy_write_struct(&png, &info);
    error = path + ": cannot set up the PNG encoder";
    return false;
  }
  std::vector<png_const_bytep> rows(height);
  for (std::size_t y = 0; y < height; ++y) rows[y] = data + y * rowBytes;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    error = path + ": cannot write PNG";
    return false;
  }
  png_init_io(png, file.f);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (palette != nullptr) png_set_PLTE(png, info, palette, 256);
  png_write_info(png, info);
  png_write_rows(png, const_cast<png_bytepp>(rows.data()), static_cast<png_uint_32>(height));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  if (std::fflush(file.f) != 0 || std::ferror(file.f) != 0) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace

bool writeIndexedPng(const std::string& path, std::size_t width, std::size_t height,
                     std::span<const std::uint8_t> pixels,
                     std::span<const std::uint8_t, 768> palette, std::string& error) {
  std::array<png_color, 256> colours{};
  for (std::size_t i = 0; i < colours.size(); ++i) {
    colours[i] = {palette[i * 3], palette[i * 3 + 1], palette[i * 3 + 2]};
  }
  return writePng(path, width, height, PNG_COLOR_TYPE_PALETTE, pixels.data(), width, colours.data(),
                  error);
}

bool writeRgbPng(const std::string& path, const platform::RgbImage& image, std::string& error) {
  return writePng(path, image.width, image.height, PNG_COLOR_TYPE_RGB, image.rgb.data(),
                  image.width * 3, nullptr, error);
}

bool writeRefreshPng(const std::string& path, const platform::Refresh& refresh,
                     std::string& error) {
  if (refresh.mode != platform::GraphicsMode) {
    return writeRgbPng(path, platform::renderRefresh(refresh), error);
  }
  std::array<std::uint8_t, 768> palette{};
  for (std::size_t i = 0; i < palette.size(); ++i) {
    palette[i] = platform::dacToByte(refresh.palette[i]);
  }
  return writeIndexedPng(path, platform::ScreenWidth, platform::ScreenHeight, refresh.pixels,
                         palette, error);
}

}  // namespace record
