// Checks an xwd capture of the intro's window; used by the end-to-end test.
#include <fstream>
#include <iostream>
#include <iterator>
#include <vector>

#include "capture_check.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: window_capture_check CAPTURE.xwd\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
  std::string error;
  const auto image = capture::readXwd(bytes, error);
  if (!image) {
    std::cerr << argv[1] << ": " << error << '\n';
    return 2;
  }
  const std::vector<std::string> failures = capture::checkIntroPicture(*image);
  for (const std::string& failure : failures) std::cerr << "capture: " << failure << '\n';
  if (!failures.empty()) return 1;
  std::cout << "capture " << image->width << " x " << image->height
            << ": logo and separators in place\n";
  return 0;
}
