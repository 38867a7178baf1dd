// Checks an xwd capture of the intro's window; used by the end-to-end test. With a PNG, the
// capture must show that picture at (X, Y), pixel for pixel, and black around it.
#include <png.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <vector>

#include "capture_check.hpp"

namespace {

// Uses libpng's simplified reader: begin fills in the size, the caller picks a format, finish
// converts into the buffer.
std::optional<capture::Image> readPng(const char* path, std::string& error) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&png, path) == 0) {
    error = png.message;
    return std::nullopt;
  }
  // Must be set before the buffer is sized, because PNG_IMAGE_SIZE depends on the format. RGB
  // makes libpng turn grey and palette images into the three bytes a pixel that Image holds.
  png.format = PNG_FORMAT_RGB;
  capture::Image image{static_cast<int>(png.width), static_cast<int>(png.height),
                       std::vector<std::uint8_t>(PNG_IMAGE_SIZE(png))};
  // A row stride of 0 means rows without padding, as compareWithPicture indexes them.
  if (png_image_finish_read(&png, nullptr, image.rgb.data(), 0, nullptr) == 0) {
    error = png.message;
    png_image_free(&png);
    return std::nullopt;
  }
  return image;
}

}  // namespace

// Exits with 0 when the capture passes, 1 when a check finds a difference, and 2 when the
// arguments or an input file cannot be used, so a caller can tell a wrong picture from a failed
// run.
int main(int argc, char** argv) {
  if (argc != 2 && argc != 5) {
    std::cerr << "usage: window_capture_check CAPTURE.xwd [PICTURE.png X Y]\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  // A file that cannot be opened gives no bytes, which readXwd then reports as shorter than a
  // header.
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
  std::string error;
  const auto image = capture::readXwd(bytes, error);
  if (!image) {
    std::cerr << argv[1] << ": " << error << '\n';
    return 2;
  }
  if (argc == 5) {
    const auto picture = readPng(argv[2], error);
    if (!picture) {
      std::cerr << argv[2] << ": " << error << '\n';
      return 2;
    }
    const std::vector<std::string> failures =
        capture::compareWithPicture(*image, *picture, std::atoi(argv[3]), std::atoi(argv[4]));
    for (const std::string& failure : failures) std::cerr << "capture: " << failure << '\n';
    if (!failures.empty()) return 1;
    std::cout << "capture " << image->width << " x " << image->height << ": " << argv[2]
              << " pixel for pixel\n";
    return 0;
  }
  const std::vector<std::string> failures = capture::checkIntroPicture(*image);
  for (const std::string& failure : failures) std::cerr << "capture: " << failure << '\n';
  if (!failures.empty()) return 1;
  std::cout << "capture " << image->width << " x " << image->height
            << ": logo and separators in place\n";
  return 0;
}
