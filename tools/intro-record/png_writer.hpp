#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/refresh_image.hpp"

namespace record {

// 8-bit indexed PNG; palette holds 256 entries of 8-bit (red, green, blue).
bool writeIndexedPng(const std::string& path, std::size_t width, std::size_t height,
                     std::span<const std::uint8_t> pixels,
                     std::span<const std::uint8_t, 768> palette, std::string& error);

bool writeRgbPng(const std::string& path, const platform::RgbImage& image, std::string& error);

// A refresh as PNG: indexed 320 x 200 in the 256-colour mode, true colour in the text mode.
bool writeRefreshPng(const std::string& path, const platform::Refresh& refresh, std::string& error);

}  // namespace record
