#include "display/window/window_display.hpp"

#include <SDL.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <thread>

#include "display/window/key_translation.hpp"
#include "display/window/x11_errors.hpp"
#include "picture/refresh_image.hpp"

namespace display {
namespace {

using picture::Size;
using platform::ProgramExit;
using platform::Refresh;
using vga::RefreshClock;

// The operating system's sleep overshoots by up to about a millisecond; that last part of a
// wait is spun so the retrace comes on time.
constexpr std::chrono::microseconds SpinMargin{1000};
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

void sleepUntil(std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return;
    if (deadline - now > SpinMargin) {
      std::this_thread::sleep_for(deadline - now - SpinMargin);
    } else {
      std::this_thread::yield();
    }
  }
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
  // A driver the person named is used as it is, stand-in or not.
  const char* hint = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  if (hint != nullptr && *hint != '\0') {
    const std::string requested = hint;
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
      throw DisplayError("intro: cannot start the video driver \"" + requested +
                         "\": " + SDL_GetError());
    }
  } else if (!startRealDriver()) {
    throw DisplayError(
        "intro: no display found; capture the intro instead with intro-record --gif or "
        "--video (see intro-record --help)");
  }
  return sdl::Session();
}

sdl::Window openWindow() {
  const Size size = picture::defaultWindowSize(desktopSize());
  sdl::Window window(SDL_CreateWindow(WindowTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                      size.width, size.height,
                                      SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI));
  if (!window) throw DisplayError(std::string("intro: cannot open the window: ") + SDL_GetError());
  SDL_SetWindowMinimumSize(window.get(), 160, 120);
  return window;
}

sdl::Renderer openRenderer(SDL_Window* window) {
  sdl::Renderer renderer(SDL_CreateRenderer(window, -1, 0));
  if (!renderer) {
    throw DisplayError(std::string("intro: cannot draw in the window: ") + SDL_GetError());
  }
  return renderer;
}

// Makes a texture anew when the size it must have changes; null when SDL cannot.
void fitTexture(SDL_Renderer* renderer, sdl::Texture& texture, Size& size, Size wanted, int access,
                SDL_ScaleMode scaling) {
  if (texture && size == wanted) return;
  texture.reset(
      SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, access, wanted.width, wanted.height));
  if (texture) SDL_SetTextureScaleMode(texture.get(), scaling);
  size = wanted;
}

}  // namespace

std::unique_ptr<WindowDisplay> WindowDisplay::open(picture::Look look) {
  return std::unique_ptr<WindowDisplay>(new WindowDisplay(look));
}

WindowDisplay::~WindowDisplay() {
  if (countPresents_) std::fprintf(stderr, "intro: %ld pictures presented\n", presents_);
}

WindowDisplay::WindowDisplay(picture::Look look)
    : VgaDisplay({}),
      session_(startVideo()),
      window_(openWindow()),
      renderer_(openRenderer(window_.get())),
      look_(look),
      start_(Clock::now()) {
  const char* count = SDL_getenv("INTRO_COUNT_PRESENTS");
  countPresents_ = count != nullptr && *count != '\0';
  if (const char* driver = SDL_GetCurrentVideoDriver();
      driver != nullptr && std::string_view(driver) == "x11") {
    reportLostX11WindowInOneLine();
  }
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer_.get(), &info) == 0) {
    if (info.max_texture_width > 0) textureLimit_.width = info.max_texture_width;
    if (info.max_texture_height > 0) textureLimit_.height = info.max_texture_height;
  }
  SDL_StartTextInput();
  SDL_SetRenderDrawColor(renderer_.get(), 0, 0, 0, 255);
  SDL_RenderClear(renderer_.get());
  SDL_RenderPresent(renderer_.get());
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
  while (SDL_PollEvent(&event) != 0) {
    switch (event.type) {
      case SDL_QUIT:  // the window closed, SIGINT or SIGTERM
        throw ProgramExit{0};
      case SDL_KEYDOWN: {
        const KeyPress press =
            translateKeyDown(event.key.keysym.sym, event.key.keysym.mod, event.key.repeat != 0);
        dropText_ = false;
        if (press.kind == KeyPress::Kind::Character) typeKey(press.code);
        if (press.kind == KeyPress::Kind::ToggleFullScreen) toggleFullScreen();
        if (press.kind == KeyPress::Kind::ToggleLook) {
          look_ = look_ == picture::Look::Crt ? picture::Look::Sharp : picture::Look::Crt;
          dropText_ = true;
        }
        // Held down, Alt+C repeats no look change and types nothing either.
        if (press.kind == KeyPress::Kind::None && event.key.repeat != 0 &&
            (event.key.keysym.mod & KMOD_ALT) != 0 && event.key.keysym.sym == SDLK_c) {
          dropText_ = true;
        }
        break;
      }
      case SDL_WINDOWEVENT:
        // The window manager can make the window full screen too; the pointer follows.
        showPointer();
        break;
      case SDL_TEXTINPUT:
        if (dropText_) {
          dropText_ = false;
          break;
        }
        for (std::uint8_t code : translateTextInput(event.text.text)) typeKey(code);
        break;
      default:
        break;
    }
  }
}

void WindowDisplay::awaitRefreshTime() {
  pumpEvents();
  const RefreshClock::Retrace retrace = clock_.next(Clock::now() - start_);
  sleepUntil(start_ + std::chrono::duration_cast<Clock::duration>(retrace.at));
  presentRetrace_ = retrace.present;
}

void WindowDisplay::refreshShown(const Refresh& refresh) {
  // A late retrace is dropped from the screen only; the intro's refresh still happens.
  if (presentRetrace_ && present(refresh)) ++presents_;
}

bool WindowDisplay::present(const Refresh& refresh) {
  // Nothing to see: the intro keeps its pace, and the next picture after the window shows
  // again is drawn whole.
  if ((SDL_GetWindowFlags(window_.get()) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0) {
    return false;
  }
  const picture::ImageSize size = picture::refreshSize(refresh.mode);
  const Size source{static_cast<int>(size.width), static_cast<int>(size.height)};
  Size output;
  SDL_GetRendererOutputSize(renderer_.get(), &output.width, &output.height);
  const picture::Letterbox box = picture::letterbox(output, source, textureLimit_);
  const SDL_Rect area{box.picture.x, box.picture.y, box.picture.width, box.picture.height};
  if (area.w <= 0 || area.h <= 0) return false;
  if (look_ == picture::Look::Crt && presentCrt(refresh, area)) return true;

  // Sharp pixels, smooth shape, all on the CPU at the area's size; the renderer only copies.
  const Size areaSize{area.w, area.h};
  fitTexture(renderer_.get(), sharp_, sharpSize_, areaSize, SDL_TEXTUREACCESS_STREAMING,
             SDL_ScaleModeNearest);
  void* pixels = nullptr;
  int pitch = 0;
  if (!sharp_ || SDL_LockTexture(sharp_.get(), nullptr, &pixels, &pitch) != 0) return false;
  picture::renderRefresh(refresh, rgb_);
  picture::scaleSharp(rgb_, {static_cast<std::size_t>(area.w), static_cast<std::size_t>(area.h)},
                      grown_);
  for (int y = 0; y < area.h; ++y) {
    const std::uint8_t* from = grown_.rgb.data() + static_cast<std::size_t>(y) * area.w * 3;
    auto* to = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(pixels) + y * pitch);
    for (int x = 0; x < area.w; ++x, from += 3) {
      to[x] =
          0xFF000000u | (std::uint32_t{from[0]} << 16) | (std::uint32_t{from[1]} << 8) | from[2];
    }
  }
  SDL_UnlockTexture(sharp_.get());
  SDL_SetRenderDrawColor(renderer_.get(), 0, 0, 0, 255);
  SDL_RenderClear(renderer_.get());
  SDL_RenderCopy(renderer_.get(), sharp_.get(), nullptr, &area);
  SDL_RenderPresent(renderer_.get());
  return true;
}

bool WindowDisplay::presentCrt(const Refresh& refresh, const SDL_Rect& area) {
  const Size size{area.w, area.h};
  if (!crt_ || crtSize_ != size) {
    // Two bands of rows, so that a large window's picture stays well inside a refresh.
    crt_.emplace(picture::ImageSize{static_cast<std::size_t>(size.width),
                                    static_cast<std::size_t>(size.height)},
                 picture::CrtParameters{}, 2);
  }
  fitTexture(renderer_.get(), crtTexture_, crtSize_, size, SDL_TEXTUREACCESS_STREAMING,
             SDL_ScaleModeNearest);
  void* pixels = nullptr;
  int pitch = 0;
  if (!crtTexture_ || SDL_LockTexture(crtTexture_.get(), nullptr, &pixels, &pitch) != 0) {
    return false;
  }
  crt_->render(refresh, {static_cast<std::uint8_t*>(pixels), static_cast<std::size_t>(pitch), false,
                         picture::PixelFormat::Argb});
  SDL_UnlockTexture(crtTexture_.get());
  SDL_SetRenderDrawColor(renderer_.get(), 0, 0, 0, 255);
  SDL_RenderClear(renderer_.get());
  SDL_RenderCopy(renderer_.get(), crtTexture_.get(), nullptr, &area);
  SDL_RenderPresent(renderer_.get());
  return true;
}

bool WindowDisplay::fullScreen() const {
  // Either kind, whoever set it: Alt+Enter toggles from the state the window is in.
  return (SDL_GetWindowFlags(window_.get()) & SDL_WINDOW_FULLSCREEN) != 0;
}

void WindowDisplay::showPointer() {
  SDL_ShowCursor(fullScreen() ? SDL_DISABLE : SDL_ENABLE);
}

void WindowDisplay::toggleFullScreen() {
  SDL_SetWindowFullscreen(window_.get(), fullScreen() ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  showPointer();
}

}  // namespace display
