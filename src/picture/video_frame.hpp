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

// The same bytes as toVideoFrame(scaleSharp(source, size)), without drawing the grown picture
// where the stretch across repeats whole pixels (320 to 1280, say): each row is then converted
// once per source pixel and the results repeated, and rows that repeat are copied.
void sharpVideoFrame(const RgbImage& source, ImageSize size, std::vector<std::uint8_t>& out);

}  // namespace picture
