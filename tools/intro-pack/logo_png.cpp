/*
 * Joins PNG files to the logo code: a decoded file's fields move into LogoPixels for makeLogo, and
 * a packed picture goes through logoPixels to come out as an encoded indexed PNG.
 */
#include "logo_png.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "packer.hpp"
#include "picture/png_picture.hpp"
#include "png_reader.hpp"

namespace intropack {

LogoPixels readLogoPng(const std::string& path) {
  packer::AnyPng png = packer::readAnyPng(path, packer::LogoWidth, packer::LogoHeight);
  return {png.width,
          png.height,
          png.indexed,
          std::move(png.pixels),
          std::move(png.colours),
          std::move(png.opacity)};
}

Logo makeLogo(const std::string& path) {
  return makeLogo(readLogoPng(path), path);
}

std::vector<std::uint8_t> logoPng(std::span<const std::uint8_t> picture) {
  const LogoPixels logo = logoPixels(picture);
  std::array<std::uint8_t, 768> colours{};
  // logoPixels gives 768 colour bytes whatever its input, so this copy fits the array.
  std::copy(logo.colours.begin(), logo.colours.end(), colours.begin());
  return picture::encodeIndexedPng(logo.width, logo.height, logo.pixels, colours);
}

}  // namespace intropack
