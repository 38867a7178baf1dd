#pragma once
// The shared PNG encoding, failing as the recorder fails: a Failure whose message names the
// output (`label`) and the encoder's reason.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "picture/png_picture.hpp"

namespace record {

using picture::PngLook;

std::vector<std::uint8_t> encodeIndexedPng(std::size_t width, std::size_t height,
                                           std::span<const std::uint8_t> pixels,
                                           std::span<const std::uint8_t, 768> palette,
                                           const std::string& label);

std::vector<std::uint8_t> encodeRefreshPng(picture::RefreshPngEncoder& encoder,
                                           const platform::Refresh& refresh,
                                           const std::string& label);

}  // namespace record
