#pragma once
// The intro in a desktop window through SDL2, paced by a 70 Hz refresh clock in real time.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "picture/letterbox.hpp"
#include "picture/refresh_image.hpp"
#include "platform/platform.hpp"
#include "vga/refresh_clock.hpp"
#include "vga/vga_display.hpp"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace display {

inline constexpr const char* WindowTitle = "VGA intro";

class WindowDisplay final : public vga::VgaDisplay {
 public:
  // Opens the window, or gives null and a one-line reason in `error`. Without a display (SDL
  // found only its offscreen or dummy drivers and none was asked for) the reason says how to
  // capture the intro instead.
  static std::unique_ptr<WindowDisplay> open(std::string& error);
  ~WindowDisplay() override;
  WindowDisplay(const WindowDisplay&) = delete;
  WindowDisplay& operator=(const WindowDisplay&) = delete;

  // Closing the window, SIGINT and SIGTERM throw ProgramExit{0} from the waits and polls.
  bool keyWaiting() override;
  std::uint8_t readKey() override;
  void reportFailure(std::string_view message) override;

 protected:
  // Shows the text mode for a moment before the window closes.
  void endRun(std::uint8_t code) override;
  void awaitRefreshTime() override;
  void refreshShown(const platform::Refresh& refresh) override;

 private:
  using Clock = std::chrono::steady_clock;

  WindowDisplay(SDL_Window* window, SDL_Renderer* renderer);
  void pumpEvents();
  void present(const platform::Refresh& refresh);
  void sleepUntil(Clock::time_point deadline);
  void toggleFullScreen();

  vga::RefreshClock clock_;
  Clock::time_point start_;
  bool presentRetrace_ = true;
  picture::RgbImage image_;

  SDL_Window* window_;
  SDL_Renderer* renderer_;
  bool renderTargets_ = false;
  picture::Size textureLimit_{4096, 4096};
  SDL_Texture* source_ = nullptr;
  picture::Size sourceSize_;
  SDL_Texture* upscaled_ = nullptr;
  picture::Size upscaledSize_;
};

}  // namespace display
