#include "png_writer.hpp"

#include <png.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "pending_file.hpp"

namespace record {
namespace {

// Writes rows with libpng; colourType is PNG_COLOR_TYPE_PALETTE or PNG_COLOR_TYPE_RGB.
bool writePng(std::FILE* file, const std::string& path, std::size_t width, std::size_t height,
              int colourType, const std::uint8_t* data, std::size_t rowBytes,
              const png_color* palette, std::string& error) {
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
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (palette != nullptr) png_set_PLTE(png, info, palette, 256);
  png_write_info(png, info);
  png_write_rows(png, const_cast<png_bytepp>(rows.data()), static_cast<png_uint_32>(height));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  if (std::fflush(file) != 0 || std::ferror(file) != 0) {
    error = systemError(path);
    return false;
  }
  return true;
}

bool writeIndexed(std::FILE* file, const std::string& path, std::size_t width, std::size_t height,
                  std::span<const std::uint8_t> pixels, std::span<const std::uint8_t, 768> palette,
                  std::string& error) {
  std::array<png_color, 256> colours{};
  for (std::size_t i = 0; i < colours.size(); ++i) {
    colours[i] = {palette[i * 3], palette[i * 3 + 1], palette[i * 3 + 2]};
  }
  return writePng(file, path, width, height, PNG_COLOR_TYPE_PALETTE, pixels.data(), width,
                  colours.data(), error);
}

bool writeRgb(std::FILE* file, const std::string& path, const picture::RgbImage& image,
              std::string& error) {
  return writePng(file, path, image.width, image.height, PNG_COLOR_TYPE_RGB, image.rgb.data(),
                  image.width * 3, nullptr, error);
}

template <typename Write>
bool writePending(const std::string& path, std::string& error, Write write) {
  PendingFile pending;
  return pending.open(path, error) && write(pending.file()) && pending.commit(error);
}

}  // namespace

bool writeIndexedPng(const std::string& path, std::size_t width, std::size_t height,
                     std::span<const std::uint8_t> pixels,
                     std::span<const std::uint8_t, 768> palette, std::string& error) {
  return writePending(path, error, [&](std::FILE* file) {
    return writeIndexed(file, path, width, height, pixels, palette, error);
  });
}

bool writeRgbPng(const std::string& path, const picture::RgbImage& image, std::string& error) {
  return writePending(path, error,
                      [&](std::FILE* file) { return writeRgb(file, path, image, error); });
}

bool writeRefreshPng(const std::string& path, const platform::Refresh& refresh,
                     std::string& error) {
  return writePending(path, error, [&](std::FILE* file) {
    return writeRefreshPng(file, path, refresh, PngLook{}, error);
  });
}

bool writeRefreshPng(std::FILE* file, const std::string& path, const platform::Refresh& refresh,
                     const PngLook& look, std::string& error) {
  if (look.scaled) {
    const picture::RgbImage picture = picture::renderRefresh(refresh);
    const picture::ImageSize size =
        picture::displaySize({picture.width, picture.height}, look.scale, look.aspect);
    return writeRgb(file, path, picture::scaleSharp(picture, size), error);
  }
  if (refresh.mode != platform::GraphicsMode) {
    return writeRgb(file, path, picture::renderRefresh(refresh), error);
  }
  std::array<std::uint8_t, 768> palette{};
  for (std::size_t i = 0; i < palette.size(); ++i) {
    palette[i] = picture::dacToByte(refresh.palette[i]);
  }
  return writeIndexed(file, path, platform::ScreenWidth, platform::ScreenHeight, refresh.pixels,
                      palette, error);
}

}  // namespace record
