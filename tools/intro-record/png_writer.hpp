#pragma once
// PNG pictures, encoded in memory: the outputs write them whole, under a temporary name.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "picture/crt_look.hpp"
#include "picture/image_scale.hpp"
#include "picture/refresh_image.hpp"

namespace record {

// How a PNG shows a refresh: the exact picture (indexed 320 x 200 in the 256-colour mode, true
// colour 720 x 400 in the text mode), or true colour at the screen's size and aspect.
struct PngLook {
  bool scaled = false;
  std::size_t scale = 1;
  picture::Aspect aspect = picture::Aspect::FourThree;
  picture::Look look = picture::Look::Sharp;  // with `scaled` only
};

// `label` names the output in the message of the Failure thrown when the encoder fails.

// 8-bit indexed; palette holds 256 entries of 8-bit (red, green, blue).
std::vector<std::uint8_t> encodeIndexedPng(std::size_t width, std::size_t height,
                                           std::span<const std::uint8_t> pixels,
                                           std::span<const std::uint8_t, 768> palette,
                                           const std::string& label);

std::vector<std::uint8_t> encodeRgbPng(const picture::RgbImage& image, const std::string& label);

std::vector<std::uint8_t> encodeRefreshPng(const platform::Refresh& refresh, const PngLook& look,
                                           const std::string& label);

}  // namespace record
