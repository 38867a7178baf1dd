#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

#include "picture/image_scale.hpp"
#include "picture/refresh_image.hpp"

namespace record {

// How a PNG shows a refresh: the exact picture (indexed 320 x 200 in the 256-colour mode, true
// colour 720 x 400 in the text mode), or true colour at the screen's size and aspect.
struct PngLook {
  bool scaled = false;
  std::size_t scale = 1;
  picture::Aspect aspect = picture::Aspect::FourThree;
};

// The functions taking a path write under a temporary name and rename when complete; those
// taking a FILE write to it and name `path` in their messages.

// 8-bit indexed PNG; palette holds 256 entries of 8-bit (red, green, blue).
bool writeIndexedPng(const std::string& path, std::size_t width, std::size_t height,
                     std::span<const std::uint8_t> pixels,
                     std::span<const std::uint8_t, 768> palette, std::string& error);

bool writeRgbPng(const std::string& path, const picture::RgbImage& image, std::string& error);

// A refresh as PNG: indexed 320 x 200 in the 256-colour mode, true colour in the text mode.
bool writeRefreshPng(const std::string& path, const platform::Refresh& refresh, std::string& error);
bool writeRefreshPng(std::FILE* file, const std::string& path, const platform::Refresh& refresh,
                     const PngLook& look, std::string& error);

}  // namespace record
