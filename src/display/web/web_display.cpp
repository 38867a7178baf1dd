#include "display/web/web_display.hpp"

#include <emscripten.h>

#include <iostream>

#include "display/web/web_page.hpp"

namespace display {
namespace {

using platform::Refresh;

constexpr double RefreshMs = 1000.0 / 70.0;
// Further behind than this (a hidden tab, a stalled page) the clock starts afresh rather than
// racing through the missed refreshes.
constexpr double MaxLagMs = 250.0;

}  // namespace

WebDisplay::WebDisplay(Options options)
    : VgaDisplay(std::move(options.keys)), clock_(options.clock) {}

bool WebDisplay::keyWaiting() {
  if (clock_ == WebClock::RealTime) {
    while (intro_page_key_waiting() != 0) typeKey(static_cast<std::uint8_t>(intro_page_take_key()));
  }
  return VgaDisplay::keyWaiting();
}

void WebDisplay::reportFailure(std::string_view message) {
  std::cerr << message << std::endl;
}

void WebDisplay::awaitRefreshTime() {
  if (clock_ == WebClock::Virtual) {
    // Only to let the page breathe; the virtual clock does not wait.
    emscripten_sleep(0);
    return;
  }
  const double now = emscripten_get_now();
  if (nextRefreshMs_ == 0 || now - nextRefreshMs_ > MaxLagMs) nextRefreshMs_ = now;
  nextRefreshMs_ += RefreshMs;
  const double wait = nextRefreshMs_ - now;
  // Always yield, even when late, so the browser can show the refresh and deliver keys.
  emscripten_sleep(wait > 0 ? static_cast<unsigned>(wait) : 0);
}

void WebDisplay::refreshShown(const Refresh& refresh) {
  draw(refresh);
  intro_page_refresh_shown(static_cast<std::uint32_t>(refresh.number), refresh.mode,
                           refreshDigest(refresh));
}

void WebDisplay::endRun(std::uint8_t /*code*/) {
  draw(currentPicture());
}

void WebDisplay::draw(const Refresh& refresh) {
  picture::renderRefresh(refresh, image_);
  const std::size_t pixels = image_.width * image_.height;
  rgba_.resize(pixels * 4);
  const std::uint8_t* src = image_.rgb.data();
  std::uint8_t* dst = rgba_.data();
  for (std::size_t i = 0; i < pixels; ++i) {
    *dst++ = *src++;
    *dst++ = *src++;
    *dst++ = *src++;
    *dst++ = 255;
  }
  intro_page_present(rgba_.data(), static_cast<std::uint32_t>(image_.width),
                     static_cast<std::uint32_t>(image_.height));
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
