/*
 * Wraps the picture encoders so that a PngError leaves as fail()'s message, prefixed with the
 * output's label.
 */
#include "png_writer.hpp"

#include "failure.hpp"

namespace record {

std::vector<std::uint8_t> encodeIndexedPng(std::size_t width, std::size_t height,
                                           std::span<const std::uint8_t> pixels,
                                           std::span<const std::uint8_t, 768> palette,
                                           const std::string& label) {
  try {
    return picture::encodeIndexedPng(width, height, pixels, palette);
  } catch (const picture::PngError& error) {
    // Control must not come back from fail(), since no return follows the catch. Other exceptions,
    // such as std::bad_alloc, pass through unchanged.
    fail(label + ": " + error.what());
  }
}

// The encoder stays the caller's and is used by reference, so it must outlive the call.
std::vector<std::uint8_t> encodeRefreshPng(picture::RefreshPngEncoder& encoder,
                                           const platform::Refresh& refresh,
                                           const std::string& label) {
  try {
    return encoder.encode(refresh);
  } catch (const picture::PngError& error) {
    fail(label + ": " + error.what());
  }
}

}  // namespace record
