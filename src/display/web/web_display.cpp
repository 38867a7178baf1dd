#include "display/web/web_display.hpp"

#include <emscripten.h>

#include <chrono>
#include <cmath>
#include <iostream>

#include "display/web/web_page.hpp"
#include "picture/colour.hpp"
#include "picture/letterbox.hpp"
#include "picture/refresh_image.hpp"

namespace display {

using platform::Refresh;

WebDisplay::WebDisplay(Options options)
    : VgaDisplay(std::move(options.keys)),
      clockKind_(options.clock),
      startMs_(emscripten_get_now()) {}

bool WebDisplay::keyWaiting() {
  if (clockKind_ == WebClock::RealTime) {
    while (intro_page_key_waiting() != 0) typeKey(static_cast<std::uint8_t>(intro_page_take_key()));
  }
  return VgaDisplay::keyWaiting();
}

void WebDisplay::reportFailure(std::string_view message) {
  std::cerr << message << std::endl;
}

void WebDisplay::awaitRefreshTime() {
  if (clockKind_ == WebClock::Virtual) {
    // Only to let the page breathe; the virtual clock does not wait.
    emscripten_sleep(0);
    return;
  }
  const auto sinceStart = [this] {
    return vga::RefreshClock::Duration(
        std::llround((emscripten_get_now() - startMs_) * 1'000'000.0));
  };
  const vga::RefreshClock::Retrace retrace = clock_.next(sinceStart());
  presentRetrace_ = retrace.present;
  // Always yield, even when late, so the browser can show the refresh and deliver keys. The
  // page's timers only run late, so waiting whole milliseconds up never comes early.
  const auto wait = std::chrono::ceil<std::chrono::milliseconds>(retrace.at - sinceStart());
  emscripten_sleep(wait.count() > 0 ? static_cast<unsigned>(wait.count()) : 0);
}

void WebDisplay::refreshShown(const Refresh& refresh) {
  // A late retrace is dropped from the canvas only, as in the window.
  if (clockKind_ == WebClock::Virtual || presentRetrace_) draw(refresh);
  intro_page_refresh_shown(static_cast<std::uint32_t>(refresh.number), refresh.mode);
  if (clockKind_ == WebClock::Virtual) intro_page_refresh_digest(refreshDigest(refresh));
}

void WebDisplay::endRun(std::uint8_t /*code*/) {
  draw(currentPicture());
}

void WebDisplay::draw(const Refresh& refresh) {
  const picture::ImageSize size = picture::refreshSize(refresh.mode);
  rgba_.resize(size.width * size.height * 4);
  picture::writePixels(refresh, picture::PixelFormat::Rgba, {rgba_.data(), size.width * 4});
  intro_page_present(rgba_.data(), static_cast<std::uint32_t>(size.width),
                     static_cast<std::uint32_t>(size.height));
}

std::uint32_t refreshDigest(const Refresh& refresh) {
  std::uint32_t hash = 2166136261U;
  const auto add = [&hash](std::uint8_t byte) { hash = (hash ^ byte) * 16777619U; };
  add(refresh.mode);
  for (std::uint8_t byte : refresh.pixels) add(byte);
  for (std::uint8_t byte : refresh.palette) add(byte);
  return hash;
}

}  // namespace display

// What the page asks of the program, so that it shares the picture's rules rather than
// repeating them.
extern "C" {

EMSCRIPTEN_KEEPALIVE int intro_dac_to_byte(int value) {
  return picture::dacToByte(static_cast<std::uint8_t>(value));
}

// The window's rule for a `room` of device pixels and a source of the mode's size: the 4:3
// box, and the whole-factor upscale that the smooth stretch into the box starts from.
EMSCRIPTEN_KEEPALIVE void intro_letterbox(int roomWidth, int roomHeight, int sourceWidth,
                                          int sourceHeight) {
  // The largest canvas that Chromium and Firefox both draw.
  constexpr picture::Size canvasLimit{8192, 8192};
  const picture::Letterbox box = picture::letterbox({roomWidth, roomHeight},
                                                    {sourceWidth, sourceHeight}, canvasLimit);
  intro_page_layout(box.picture.width, box.picture.height, box.upscaled.width,
                    box.upscaled.height);
}

}  // extern "C"
