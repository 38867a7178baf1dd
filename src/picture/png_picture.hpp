#pragma once
// Refreshes as PNG files, encoded in memory so that callers write them whole: the recorder's
// outputs and the window's screenshots share one encoding, byte for byte.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <vector>

#include "picture/crt_look.hpp"
#include "picture/image_scale.hpp"
#include "picture/refresh_image.hpp"
#include "picture/shared_crt_look.hpp"
#include "platform/refresh.hpp"

namespace picture {

// The encoder's reason, without naming the file it was meant for.
class PngError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// How a PNG shows a refresh: the exact picture (indexed 320 x 200 in the 256-colour mode, true
// colour 720 x 400 in the text mode), or true colour at the screen's size and aspect, where both
// modes fill the same picture, as they filled the same screen.
struct PngLook {
  bool scaled = false;
  std::size_t scale = 1;
  Aspect aspect = Aspect::FourThree;
  Look look = Look::Sharp;  // with `scaled` only
};

// A screenshot in the crt look, of either mode: intro-record --look crt --screenshot, the
// window's Print Screen and the page's screenshot draw the same picture.
inline constexpr PngLook CrtScreenshotLook{true, ScreenPictureScale, Aspect::FourThree, Look::Crt};

// 8-bit indexed; palette holds 256 entries of 8-bit (red, green, blue).
std::vector<std::uint8_t> encodeIndexedPng(std::size_t width, std::size_t height,
                                           std::span<const std::uint8_t> pixels,
                                           std::span<const std::uint8_t, 768> palette);

std::vector<std::uint8_t> encodeRgbPng(const RgbImage& image);

// Refreshes in one look, one after another: the crt look's tables depend only on the size,
// so they are worked out once rather than for every picture. Several threads may encode at
// once.
class RefreshPngEncoder {
 public:
  explicit RefreshPngEncoder(const PngLook& look);
  // Draws the crt look with `crt`, which other outputs of its size may share: it must be of the
  // look's size.
  RefreshPngEncoder(const PngLook& look, std::shared_ptr<SharedCrtLook> crt);

  const PngLook& look() const { return look_; }
  std::vector<std::uint8_t> encode(const platform::Refresh& refresh);

 private:
  PngLook look_;
  std::shared_ptr<SharedCrtLook> crt_;  // in the crt look only
};

// One refresh, for a caller that encodes one now and then.
std::vector<std::uint8_t> encodeRefreshPng(const platform::Refresh& refresh, const PngLook& look);

}  // namespace picture
