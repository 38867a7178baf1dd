#pragma once
// A picture as the frame a video encoder takes: 8-bit Y'CbCr 4:2:0 with the BT.709 matrix
// and the studio range (Y' 16 to 235, Cb and Cr 16 to 240), planes Y', Cb, Cr one after the
// other. Half the bytes of RGB, and the encoder need not convert it.

#include <cstdint>
#include <vector>

#include "picture/refresh_image.hpp"

namespace picture {

// image's width and height must be even. Each chroma sample is the mean of its 2 x 2 pixels.
// Reuses out's storage.
void toVideoFrame(const RgbImage& image, std::vector<std::uint8_t>& out);

}  // namespace picture
