// The crt look alone, for the page's workers (crt_look_worker.js): the same picture::CrtLook as
// the page's own, so a picture drawn here has the bytes the page would draw.
#include <emscripten.h>

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "picture/crt_look.hpp"
#include "platform/platform.hpp"

namespace {

// A refresh is written into `pixels` and `palette` by the worker's script, then drawn.
struct Painter {
  explicit Painter(picture::ImageSize size) : look(size), rgba(size.width * size.height * 4) {}

  picture::CrtLook look;
  std::array<std::uint8_t, 64000> pixels{};
  platform::Palette palette{};
  std::vector<std::uint8_t> rgba;
};

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE Painter* crt_painter_make(int width, int height) {
  return new Painter({static_cast<std::size_t>(width), static_cast<std::size_t>(height)});
}

EMSCRIPTEN_KEEPALIVE void crt_painter_free(Painter* painter) {
  delete painter;
}

EMSCRIPTEN_KEEPALIVE std::uint8_t* crt_painter_pixels(Painter* painter) {
  return painter->pixels.data();
}

EMSCRIPTEN_KEEPALIVE std::uint8_t* crt_painter_palette(Painter* painter) {
  return painter->palette.data();
}

// Draws the refresh of `mode` and returns its RGBA picture, size() of the look: only what
// changed since the painter's last picture is drawn again, over that picture.
EMSCRIPTEN_KEEPALIVE std::uint8_t* crt_painter_draw(Painter* painter, int mode, double number) {
  const auto refreshMode = static_cast<std::uint8_t>(mode);
  const std::size_t count = refreshMode == platform::GraphicsMode ? 64000 : 4000;
  const platform::Refresh refresh{static_cast<std::uint64_t>(number), refreshMode,
                                  std::span<const std::uint8_t>(painter->pixels.data(), count),
                                  painter->palette};
  const picture::ImageSize size = painter->look.size();
  painter->look.renderChanges(
      refresh, {painter->rgba.data(), size.width * 4, false, picture::PixelFormat::Rgba});
  return painter->rgba.data();
}

}  // extern "C"
