#include "display/window/window_display.hpp"

#include <SDL.h>

#include <cstdio>
#include <exception>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "display/key_buffer.hpp"
#include "display/window/gl_presenter.hpp"
#include "display/window/key_translation.hpp"
#include "display/window/screenshot_file.hpp"
#include "display/window/sdl_presenter.hpp"
#include "display/window/x11_errors.hpp"
#include "display/window/x11_window.hpp"
#include "echo/printable.hpp"
#include "picture/png_picture.hpp"
#include "picture/refresh_image.hpp"

namespace display {
namespace {

using picture::Size;
using platform::ProgramExit;
using platform::Refresh;
using vga::RefreshClock;

// While paused the window waits on its events; the timeout only bounds how late a signal's
// quit is seen should the wait not wake for it.
constexpr int PausedWaitMs = 100;
// Drawing the crt look, or a loaded machine, can make a retrace a few milliseconds late; such
// a picture is still worth showing, where a dropped one would be seen as a judder.
constexpr RefreshClock::Duration LateTolerance = RefreshClock::slotTime(1) / 2;
// How long the restored text mode stays in the window before it closes: real time, so a
// slow machine that drops refreshes does not stretch it.
constexpr std::chrono::milliseconds ClosingTime{350};

// Drivers that run without showing anything; SDL would fall back to them.
bool isStandIn(std::string_view driver) {
  return driver == "offscreen" || driver == "dummy" || driver == "evdev";
}

// Without a runtime directory or a display name there is no Wayland socket to find, and the
// Wayland library would say so on standard error.
bool waylandReachable() {
  const char* runtimeDir = SDL_getenv("XDG_RUNTIME_DIR");
  const char* display = SDL_getenv("WAYLAND_DISPLAY");
  return (runtimeDir != nullptr && *runtimeDir != '\0') || (display != nullptr && *display != '\0');
}

// Starts SDL's video on the first driver that shows a picture, in SDL's order of preference.
bool startRealDriver() {
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
    const std::string_view driver = SDL_GetVideoDriver(i);
    if (isStandIn(driver) || (driver == "wayland" && !waylandReachable())) continue;
    SDL_SetHint(SDL_HINT_VIDEODRIVER, std::string(driver).c_str());
    if (SDL_Init(SDL_INIT_VIDEO) == 0) return true;
  }
  return false;
}

Size desktopSize() {
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0) return {usable.w, usable.h};
  SDL_DisplayMode mode;
  if (SDL_GetDesktopDisplayMode(0, &mode) == 0) return {mode.w, mode.h};
  return {1280, 960};
}

sdl::Session startVideo() {
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  // A driver the person named is used as it is, stand-in or not; one that shows nothing is said
  // so, since the run then ends only by a signal.
  const char* hint = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  if (hint != nullptr && *hint != '\0') {
    const std::string requested = hint;
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
      // SDL's reason repeats the name.
      throw DisplayError("cannot start the video driver \"" + requested + "\": " + SDL_GetError());
    }
    const char* current = SDL_GetCurrentVideoDriver();
    if (current != nullptr && isStandIn(current)) {
      std::fprintf(stderr,
                   "intro: the video driver \"%s\" shows no picture: the intro runs unseen until "
                   "Ctrl+C or SIGTERM ends it (intro-record captures it instead)\n",
                   echo::printable(current).c_str());
    }
  } else if (!startRealDriver()) {
    throw DisplayError(
        "no display found; capture the intro instead with intro-record --gif or "
        "--video (see intro-record --help)");
  }
  return sdl::Session();
}

// SDL's renderer would draw with OpenGL unless the person asked for another driver (SDL
// takes its name in any case).
bool ownOpenGlWanted() {
  const char* driver = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
  return driver == nullptr || *driver == '\0' || SDL_strcasecmp(driver, "opengl") == 0;
}

sdl::Window openWindow(bool openGl, const std::string& title, bool fullScreen) {
  // Full screen from the start, the window keeps its size for Alt+Enter to give back.
  const Size size = picture::defaultWindowSize(desktopSize());
  const Uint32 shape = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI |
                       (fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  const auto make = [&](Uint32 flags) {
    return sdl::Window(SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED,
                                        SDL_WINDOWPOS_CENTERED, size.width, size.height,
                                        shape | flags));
  };
  sdl::Window window;
  // Without an OpenGL library SDL makes no OpenGL window; SDL's renderer may still draw.
  if (openGl) window = make(SDL_WINDOW_OPENGL);
  if (!window) window = make(0);
  if (!window) throw DisplayError("cannot open the window: " + std::string(SDL_GetError()));
  SDL_SetWindowMinimumSize(window.get(), 160, 120);
  return window;
}

// The own OpenGL path where it starts, SDL's renderer elsewhere; `ownNotUsed` says why the
// own path did not start.
std::unique_ptr<Presenter> openPresenter(SDL_Window* window, std::string& ownNotUsed) {
  if (ownOpenGlWanted() && (SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL) != 0) {
    try {
      return GlPresenter::open(window);
    } catch (const PresenterError& error) {
      ownNotUsed = error.what();
    }
  }
  return SdlPresenter::open(window);
}

}  // namespace

std::string windowTitle(std::string_view packTitle, bool paused) {
  std::string title;
  if (!packTitle.empty()) title = std::string(packTitle) + " \u2013 ";  // an en dash
  title += WindowName;
  if (paused) title += " (paused)";
  return title;
}

std::unique_ptr<WindowDisplay> WindowDisplay::open(const WindowSettings& settings) {
  return std::unique_ptr<WindowDisplay>(new WindowDisplay(settings));
}

WindowDisplay::~WindowDisplay() {
  if (countPresents_) {
    const std::string_view name = presenter_->name();
    std::fprintf(stderr, "intro: drawn through %.*s\nintro: %ld pictures presented\n",
                 static_cast<int>(name.size()), name.data(), presents_);
    if (!ownOpenGlNotUsed_.empty()) {
      std::fprintf(stderr, "intro: its own OpenGL not used: %s\n",
                   echo::printable(ownOpenGlNotUsed_).c_str());
    }
  }
}

WindowDisplay::WindowDisplay(const WindowSettings& settings)
    : VgaDisplay({}),
      session_(startVideo()),
      window_(openWindow(ownOpenGlWanted(), windowTitle(settings.packTitle, false),
                         settings.fullScreen)),
      presenter_(openPresenter(window_.get(), ownOpenGlNotUsed_)),
      look_(settings.look),
      title_(windowTitle(settings.packTitle, false)),
      pausedTitle_(windowTitle(settings.packTitle, true)),
      screenshotFolder_(display::screenshotFolder(SDL_getenv("XDG_PICTURES_DIR"))),
      clock_(LateTolerance),
      start_(Clock::now()) {
  const char* count = SDL_getenv("INTRO_COUNT_PRESENTS");
  countPresents_ = count != nullptr && *count != '\0';
  if (const char* driver = SDL_GetCurrentVideoDriver();
      driver != nullptr && std::string_view(driver) == "x11") {
    reportLostX11WindowInOneLine();
    x11NameWindow(window_.get(), title_);
  }
  SDL_StartTextInput();
  // A black picture through both textures: their making and the renderer's first draw (a
  // software renderer compiles its shaders then) would otherwise cost the first refreshes.
  const std::vector<std::uint8_t> blank(vga::TextCellBytes, 0);
  const platform::Palette black{};
  for (int i = 0; i < 2; ++i) refreshShown({0, platform::TextMode, blank, black});
  presentPending();
  shown_ = {};
  drawn_ = {};
  undrawn_ = {};
  undrawnNewest_ = false;
  presents_ = 0;
  start_ = Clock::now();
}

bool WindowDisplay::keyWaiting() {
  pumpEvents();
  return VgaDisplay::keyWaiting();
}

std::uint8_t WindowDisplay::readKey() {
  pumpEvents();
  return VgaDisplay::readKey();
}

void WindowDisplay::reportFailure(std::string_view message) {
  std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
}

void WindowDisplay::endRun(std::uint8_t /*code*/) {
  try {
    const Clock::time_point until = Clock::now() + ClosingTime;
    while (Clock::now() < until) waitForNextRefresh();
  } catch (const ProgramExit&) {
    // Closed during the last moment: the run is over anyway, with its own exit code.
  }
}

void WindowDisplay::pumpEvents() {
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) handleEvent(event);
}

void WindowDisplay::handleEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:  // the window closed, SIGINT or SIGTERM, paused or not
      throw ProgramExit{0};
    case SDL_KEYDOWN:
      handleKeyDown(event.key);
      break;
    case SDL_WINDOWEVENT:
      // The window manager can make the window full screen too; the pointer follows.
      showPointer();
      if (paused_ && (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                      event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                      event.window.event == SDL_WINDOWEVENT_SHOWN ||
                      event.window.event == SDL_WINDOWEVENT_RESTORED)) {
        redrawShown();
      }
      break;
    case SDL_TEXTINPUT:
      // Nothing typed while paused reaches the intro.
      if (dropText_ || paused_) {
        dropText_ = false;
        break;
      }
      for (std::uint8_t code : translateTextInput(event.text.text)) typeBufferedKey(code);
      break;
    default:
      break;
  }
}

void WindowDisplay::handleKeyDown(const SDL_KeyboardEvent& key) {
  const KeyPress press = translateKeyDown(key.keysym.sym, key.keysym.mod, key.repeat != 0);
  dropText_ = false;
  switch (press.kind) {
    case KeyPress::Kind::Pause:
      if (paused_) {
        ++steps_;
      } else {
        pause();
      }
      break;
    case KeyPress::Kind::Screenshot:
      writeScreenshot();
      break;
    case KeyPress::Kind::ToggleFullScreen:
      toggleFullScreen();
      break;
    case KeyPress::Kind::ToggleLook:
      look_ = look_ == picture::Look::Crt ? picture::Look::Sharp : picture::Look::Crt;
      dropText_ = true;
      if (paused_) redrawShown();
      break;
    case KeyPress::Kind::Character:
    case KeyPress::Kind::None:
      if (paused_) {
        // The key that ends a pause is the pause's, with its text; held keys end none.
        dropText_ = true;
        if (key.repeat == 0 && !isModifierKey(key.keysym.sym)) resume();
      } else if (press.kind == KeyPress::Kind::Character) {
        typeBufferedKey(press.code);
      } else if (key.repeat != 0 && (key.keysym.mod & KMOD_ALT) != 0 && key.keysym.sym == SDLK_c) {
        // Held down, Alt+C repeats no look change and types nothing either.
        dropText_ = true;
      }
      break;
  }
}

void WindowDisplay::typeBufferedKey(std::uint8_t code) {
  if (keysQueued() < KeyBufferKeys) typeKey(code);
}

void WindowDisplay::pause() {
  paused_ = true;
  steps_ = 0;
  // The intro's last refresh is the one that stays, drawn now if a late retrace left it off
  // the screen: a step then shows the refresh after it, and a screenshot names it.
  presentPending();
  if (undrawnNewest_) redrawShown();
  setTitle(pausedTitle_);
}

void WindowDisplay::resume() {
  paused_ = false;
  steps_ = 0;
  setTitle(title_);
}

void WindowDisplay::setTitle(const std::string& title) {
  SDL_SetWindowTitle(window_.get(), title.c_str());
  x11NameWindow(window_.get(), title);
}

void WindowDisplay::waitWhilePaused() {
  while (paused_ && steps_ == 0) {
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, PausedWaitMs) != 0) handleEvent(event);
  }
  if (paused_) --steps_;
}

void WindowDisplay::awaitRefreshTime() {
  pumpEvents();
  if (paused_) {
    waitWhilePaused();
    // The time spent paused is not made up for: the clock starts again with this refresh, due
    // now, and the next one refresh later.
    clock_ = RefreshClock(LateTolerance);
    start_ = Clock::now();
    presentRetrace_ = true;
    return;
  }
  const RefreshClock::Retrace retrace = clock_.next(Clock::now() - start_);
  // No spinning for the last part: without vsync a retrace a little late is never seen, and
  // a minimised window should sleep.
  std::this_thread::sleep_until(start_ + std::chrono::duration_cast<Clock::duration>(retrace.at));
  presentRetrace_ = retrace.present;
}

void WindowDisplay::refreshShown(const Refresh& refresh) {
  // A late retrace is dropped from the screen only; the intro's refresh still happens, and is
  // kept for a pause to show.
  if (!presentRetrace_ || !draw(refresh)) {
    presentPending();
    undrawn_.keep(refresh);
    undrawnNewest_ = true;
    return;
  }
  undrawnNewest_ = false;
  presentPending();
  drawn_.keep(refresh);
  presenter_->drawPicture(drawnArea_, drawnOutput_);
  pending_ = true;
  // A step while paused is shown at once.
  if (paused_) presentPending();
}

void WindowDisplay::presentPending() {
  if (!pending_) return;
  presenter_->present();
  ++presents_;
  std::swap(shown_, drawn_);
  pending_ = false;
}

void WindowDisplay::redrawShown() {
  // A copy: drawing it changes what is kept.
  const vga::KeptRefresh kept = undrawnNewest_ ? undrawn_ : shown_;
  if (kept.empty()) return;
  presentPending();
  const bool wasPresenting = presentRetrace_;
  presentRetrace_ = true;
  refreshShown(kept.view());
  presentRetrace_ = wasPresenting;
  presentPending();
}

bool WindowDisplay::draw(const Refresh& refresh) {
  // Nothing to see: the intro keeps its pace, and the next picture after the window shows
  // again is drawn whole.
  if ((SDL_GetWindowFlags(window_.get()) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0) {
    return false;
  }
  const picture::ImageSize sourceSize = picture::refreshSize(refresh.mode);
  const Size source{static_cast<int>(sourceSize.width), static_cast<int>(sourceSize.height)};
  const Size output = presenter_->outputSize();
  const picture::Letterbox box = picture::letterbox(output, source, presenter_->textureLimit());
  const picture::Rect area = box.picture;
  if (area.width <= 0 || area.height <= 0) return false;

  // Where the area is a whole multiple of the mode across (or down), OpenGL's nearest copy
  // repeats the pixels exactly as the stretch would, from a texture that many times smaller:
  // far less to draw, upload and sample.
  Size textureSize{area.width, area.height};
  if (look_ == picture::Look::Sharp && presenter_->repeatsExactly()) {
    if (area.width % source.width == 0) textureSize.width = source.width;
    if (area.height % source.height == 0) textureSize.height = source.height;
  }
  const std::optional<picture::PixelTarget> target = presenter_->beginPicture(textureSize);
  if (!target) return false;
  drawnArea_ = area;
  drawnOutput_ = output;
  const picture::PixelFormat format = presenter_->pixelFormat();
  if (look_ == picture::Look::Crt) {
    drawCrt(refresh, textureSize, *target);
    return true;
  }
  // Sharp pixels, smooth shape, on the CPU; the presenter only copies, or repeats whole pixels.
  pixels_.resize(sourceSize.width * sourceSize.height * 4);
  picture::writePixels(refresh, format, {pixels_.data(), sourceSize.width * 4});
  const picture::ImageSize grown{static_cast<std::size_t>(textureSize.width),
                                 static_cast<std::size_t>(textureSize.height)};
  if (!sharp_ || sharp_->source().width != sourceSize.width ||
      sharp_->source().height != sourceSize.height || sharp_->size().width != grown.width ||
      sharp_->size().height != grown.height) {
    sharp_.emplace(sourceSize, grown);
  }
  sharp_->scale(pixels_, *target);
  return true;
}

void WindowDisplay::drawCrt(const Refresh& refresh, Size size, picture::PixelTarget target) {
  if (!crt_ || crtSize_ != size) {
    // Two bands of rows, so that a large window's picture stays well inside a refresh.
    crt_.emplace(picture::ImageSize{static_cast<std::size_t>(size.width),
                                    static_cast<std::size_t>(size.height)},
                 picture::CrtParameters{}, 2);
    crtSize_ = size;
  }
  crt_->render(refresh, {target.pixels, target.pitch, false, presenter_->pixelFormat()});
}

void WindowDisplay::writeScreenshot() {
  if (shown_.empty()) {
    std::fprintf(stderr, "intro: no screenshot: no refresh is shown yet\n");
    return;
  }
  // As intro-record --screenshot writes it for the look: the exact picture, or the monitor's
  // look at the video's size.
  const picture::PngLook look =
      look_ == picture::Look::Crt ? picture::CrtScreenshotLook : picture::PngLook{};
  try {
    const std::vector<std::uint8_t> png = picture::encodeRefreshPng(shown_.view(), look);
    const std::string path = writeNewScreenshot(screenshotFolder_, png, nextScreenshot_);
    // The refresh's number lets intro-record --screenshot draw the same picture again.
    std::printf("%s (refresh %llu)\n", echo::printable(path).c_str(),
                static_cast<unsigned long long>(shown_.number));
    std::fflush(stdout);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "intro: screenshot not written: %s\n",
                 echo::printable(error.what()).c_str());
  }
}

bool WindowDisplay::fullScreen() const {
  // Either kind, whoever set it: Alt+Enter toggles from the state the window is in. SDL knows
  // only the full screen it was asked for, not the window manager's.
  return (SDL_GetWindowFlags(window_.get()) & SDL_WINDOW_FULLSCREEN) != 0 ||
         x11FullScreen(window_.get());
}

void WindowDisplay::showPointer() {
  SDL_ShowCursor(fullScreen() ? SDL_DISABLE : SDL_ENABLE);
}

void WindowDisplay::toggleFullScreen() {
  if (!fullScreen()) {
    SDL_SetWindowFullscreen(window_.get(), SDL_WINDOW_FULLSCREEN_DESKTOP);
  } else if ((SDL_GetWindowFlags(window_.get()) & SDL_WINDOW_FULLSCREEN) != 0) {
    SDL_SetWindowFullscreen(window_.get(), 0);
  } else {
    x11LeaveFullScreen(window_.get());
  }
  showPointer();
}

}  // namespace display
