#include "display/web/web_display.hpp"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "display/key_buffer.hpp"
#include "display/web/web_page.hpp"
#include "picture/colour.hpp"
#include "picture/image_scale.hpp"
#include "picture/letterbox.hpp"
#include "picture/png_picture.hpp"
#include "picture/refresh_image.hpp"
#include "vga/refresh_digest.hpp"

namespace display {

using platform::Refresh;

namespace {

vga::RefreshClock::Duration toDuration(double ms) {
  return vga::RefreshClock::Duration(std::llround(ms * 1'000'000.0));
}

double toMs(vga::RefreshClock::Duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// How long the page may go without a chance to paint while a replay computes refreshes.
constexpr double ReplaySliceMs = 40;

}  // namespace

WebDisplay::WebDisplay(Options options)
    : VgaDisplay(std::move(options.keys)),
      clockKind_(options.clock),
      replayTo_(options.clock == WebClock::RealTime ? options.replayTo : 0),
      lastNowMs_(intro_browser_now()),
      lastYieldMs_(lastNowMs_) {}

bool WebDisplay::keyWaiting() {
  if (clockKind_ == WebClock::RealTime && !replaying() && intro_page_key_waiting() != 0) {
    // The keys typed since the last poll, in order, while the keyboard's buffer has room: its
    // keys have not changed since then, so those beyond are the ones typed while it was full.
    // A key of the visitor's own that gets in ends the rest of a replayed run's future.
    if (keysQueued() < KeyBufferKeys) dropScheduledKeys();
    while (keysQueued() < KeyBufferKeys && intro_page_key_waiting() != 0) {
      typeKey(static_cast<std::uint8_t>(intro_page_take_key()));
    }
    intro_page_drop_keys();
  }
  return VgaDisplay::keyWaiting();
}

void WebDisplay::reportFailure(std::string_view message) {
  writeErrorLine(message);
}

void writeErrorLine(std::string_view line) {
  // Through the C library rather than iostreams, which would bring their locales into the
  // program for this one line.
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fputc('\n', stderr);
}

void WebDisplay::serviceRequests() {
  if (kept_.empty()) return;
  if (intro_page_take_redraw() != 0) {
    // Drawn here rather than offered, so a new look or size shows at once and exactly.
    drawSharp(kept());
    if (intro_page_look() == 1) drawLook(kept());
    lookStale_ = false;
  }
  if (const int look = intro_page_take_screenshot(); look != 0) screenshot(look);
  // The crt look costs a good part of a refresh: it is drawn once for each picture the browser
  // shows, of the refresh shown last, rather than for every refresh.
  if (lookStale_ && intro_page_look() == 1 && intro_page_take_look_frame() != 0) {
    drawLook(kept());
    lookStale_ = false;
  }
}

void WebDisplay::awaitReplayStep() {
  const double now = intro_browser_now();
  if (now - lastYieldMs_ < ReplaySliceMs) return;
  intro_page_replaying(static_cast<std::uint32_t>(refreshCount()),
                       static_cast<std::uint32_t>(replayTo_));
  intro_browser_sleep(0);
  lastYieldMs_ = intro_browser_now();
  if (intro_page_pack_waiting() != 0) throw PackWanted{};
  if (intro_page_replay_target() >= 0) throw ReplayWanted{};
}

void WebDisplay::awaitRefreshTime() {
  if (clockKind_ == WebClock::Virtual) {
    // Only to let the page breathe; the virtual clock does not wait.
    serviceRequests();
    intro_browser_sleep(0);
    if (intro_page_pack_waiting() != 0) throw PackWanted{};
    return;
  }
  if (replaying()) {
    awaitReplayStep();
    return;
  }
  // The page is asked again after every wait, so that a pause pressed during one stops on the
  // refresh shown then; the retrace waited for stays the next one to use.
  bool yielded = false;
  for (;;) {
    serviceRequests();
    if (intro_page_pack_waiting() != 0) throw PackWanted{};
    if (intro_page_replay_target() >= 0) throw ReplayWanted{};
    const double now = intro_browser_now();
    const int divisor = intro_page_speed_divisor();
    if (divisor > 0) clockMs_ += (now - lastNowMs_) / divisor;
    lastNowMs_ = now;
    if (divisor <= 0) {
      if (keptUndrawn_) {
        // The page names the refresh a late retrace left off the canvas: paused, it is shown.
        draw(kept());
        keptUndrawn_ = false;
        intro_page_refresh_shown(static_cast<std::uint32_t>(kept_.number), kept_.mode);
      }
      if (intro_page_take_step() != 0) {
        // One refresh now, and the clock stays where that refresh put it.
        const vga::RefreshClock::Retrace retrace =
            waitedFor_ ? *waitedFor_ : clock_.next(toDuration(clockMs_));
        waitedFor_.reset();
        clockMs_ = std::max(clockMs_, toMs(retrace.at));
        presentRetrace_ = true;
        return;
      }
      intro_browser_sleep(15);
      yielded = true;
      continue;
    }
    if (!waitedFor_) waitedFor_ = clock_.next(toDuration(clockMs_));
    // Always yield, even when late, so the browser can show the refresh and deliver keys. The
    // page's timers only run late, so waiting whole milliseconds up never comes early.
    const double waitMs = (toMs(waitedFor_->at) - clockMs_) * divisor;
    if (yielded && waitMs <= 0) {
      presentRetrace_ = waitedFor_->present;
      waitedFor_.reset();
      return;
    }
    intro_browser_sleep(waitMs > 0 ? static_cast<unsigned>(std::ceil(waitMs)) : 0);
    yielded = true;
  }
}

void WebDisplay::refreshShown(const Refresh& refresh) {
  if (!replaying()) {
    if (refresh.number == replayTo_) {
      // The refresh gone back to: the clock starts here.
      clock_ = vga::RefreshClock{};
      waitedFor_.reset();
      clockMs_ = 0;
      lastNowMs_ = intro_browser_now();
      presentRetrace_ = true;
    }
    // A late retrace is dropped from the canvas only, as in the window; it is still kept, so
    // that a pause right after it shows the refresh the page names.
    kept_.keep(refresh);
    keptUndrawn_ = clockKind_ == WebClock::RealTime && !presentRetrace_;
    if (!keptUndrawn_) draw(refresh);
  }
  intro_page_refresh_shown(static_cast<std::uint32_t>(refresh.number), refresh.mode);
  if (clockKind_ == WebClock::Virtual) intro_page_refresh_digest(vga::refreshDigest(refresh));
}

void WebDisplay::endRun(std::uint8_t /*code*/) {
  const Refresh last = currentPicture();
  kept_.keep(last);
  draw(last);
}

void WebDisplay::draw(const Refresh& refresh) {
  drawSharp(refresh);
  if (intro_page_look() != 1) return;
  // The virtual clock's pictures are compared as they come.
  if (clockKind_ == WebClock::Virtual) {
    drawLook(refresh);
    return;
  }
  // The page's workers draw every shown refresh where they can; else the program draws the
  // last one once for each browser frame.
  const bool offered = intro_page_offer_look(refresh.pixels.data(),
                                             static_cast<std::uint32_t>(refresh.pixels.size()),
                                             refresh.palette.data(), refresh.mode,
                                             static_cast<std::uint32_t>(refresh.number)) != 0;
  lookStale_ = !offered;
}

void WebDisplay::drawSharp(const Refresh& refresh) {
  // The refresh at the mode's own size always reaches the page: it is the exact picture, and
  // the sharp look grows it there.
  const picture::ImageSize size = picture::refreshSize(refresh.mode);
  rgba_.resize(size.width * size.height * 4);
  picture::writePixels(refresh, picture::PixelFormat::Rgba, {rgba_.data(), size.width * 4});
  intro_page_present(rgba_.data(), static_cast<std::uint32_t>(size.width),
                     static_cast<std::uint32_t>(size.height));
}

void WebDisplay::drawLook(const Refresh& refresh) {
  const int width = intro_page_box_width();
  const int height = intro_page_box_height();
  if (width <= 0 || height <= 0) return;
  const picture::ImageSize box{static_cast<std::size_t>(width), static_cast<std::size_t>(height)};
  if (!crt_ || crt_->size().width != box.width || crt_->size().height != box.height) {
    crt_.emplace(box);
  }
  lookRgba_.resize(box.width * box.height * 4);
  crt_->render(refresh, {lookRgba_.data(), box.width * 4, false, picture::PixelFormat::Rgba});
  intro_page_present_look(lookRgba_.data(), static_cast<std::uint32_t>(box.width),
                          static_cast<std::uint32_t>(box.height));
}

void WebDisplay::screenshot(int look) {
  // Of the kept refresh, the one the page names, though a late retrace left it off the canvas.
  // In the crt look as intro-record --look crt --screenshot draws it, either mode; else the
  // exact picture at the mode's own size.
  const Refresh refresh = kept();
  std::vector<std::uint8_t> rgba;
  picture::ImageSize size = picture::refreshSize(refresh.mode);
  if (look == ScreenshotCrt) {
    constexpr picture::PngLook Crt = picture::CrtScreenshotLook;
    size = picture::screenSize(Crt.scale, Crt.aspect);
    picture::CrtLook crt(size);
    rgba.resize(size.width * size.height * 4);
    crt.render(refresh, {rgba.data(), size.width * 4, false, picture::PixelFormat::Rgba});
  } else {
    rgba.resize(size.width * size.height * 4);
    picture::writePixels(refresh, picture::PixelFormat::Rgba, {rgba.data(), size.width * 4});
  }
  intro_page_screenshot(rgba.data(), static_cast<std::uint32_t>(size.width),
                        static_cast<std::uint32_t>(size.height),
                        static_cast<std::uint32_t>(refresh.number));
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
  const picture::Letterbox box =
      picture::letterbox({roomWidth, roomHeight}, {sourceWidth, sourceHeight}, canvasLimit);
  intro_page_layout(box.picture.width, box.picture.height, box.upscaled.width, box.upscaled.height);
}

// The sharp look of a width x height RGBA picture grown into an outWidth x outHeight box, as the
// window grows it; what depends only on the two sizes is worked out once, in a scaler the page
// keeps while they stay. Null for a size of nothing.
EMSCRIPTEN_KEEPALIVE picture::SharpScaler* intro_sharp_scaler(int width, int height, int outWidth,
                                                              int outHeight) {
  if (width <= 0 || height <= 0 || outWidth <= 0 || outHeight <= 0) return nullptr;
  return new picture::SharpScaler(
      {static_cast<std::size_t>(width), static_cast<std::size_t>(height)},
      {static_cast<std::size_t>(outWidth), static_cast<std::size_t>(outHeight)});
}
EMSCRIPTEN_KEEPALIVE void intro_sharp_scaler_free(picture::SharpScaler* scaler) {
  delete scaler;
}

// The page calls these once for each picture the browser shows: the whole picture, or only
// where it changed, `previous` holding the picture last grown into `out` and becoming this one;
// that returns the rows written, first | end << 16 (0: none).
EMSCRIPTEN_KEEPALIVE void intro_scale_sharp(picture::SharpScaler* scaler, const std::uint8_t* rgba,
                                            std::uint8_t* out) {
  const picture::ImageSize source = scaler->source();
  scaler->scale({rgba, source.width * source.height * 4}, {out, scaler->size().width * 4});
}
EMSCRIPTEN_KEEPALIVE int intro_scale_sharp_changes(picture::SharpScaler* scaler,
                                                   const std::uint8_t* rgba, std::uint8_t* previous,
                                                   std::uint8_t* out) {
  const picture::ImageSize source = scaler->source();
  const std::size_t bytes = source.width * source.height * 4;
  const picture::SharpRows rows =
      scaler->scaleChanges({rgba, bytes}, {previous, bytes}, {out, scaler->size().width * 4});
  return static_cast<int>(rows.first | rows.end << 16);
}

// Memory of the program's that the page holds pictures in, as the program's own functions read
// them there.
EMSCRIPTEN_KEEPALIVE std::uint8_t* intro_page_buffer(int bytes) {
  return bytes > 0 ? static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(bytes)))
                   : nullptr;
}
EMSCRIPTEN_KEEPALIVE void intro_page_buffer_free(std::uint8_t* buffer) {
  std::free(buffer);
}

}  // extern "C"
