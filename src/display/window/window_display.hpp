#pragma once
// The intro in a desktop window through SDL2, paced by the 70 Hz refresh clock in real time.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "display/display_error.hpp"
#include "display/window/sdl_handles.hpp"
#include "picture/crt_look.hpp"
#include "picture/image_scale.hpp"
#include "picture/letterbox.hpp"
#include "vga/refresh_clock.hpp"
#include "vga/vga_display.hpp"

struct SDL_Rect;

namespace display {

inline constexpr const char* WindowTitle = "VGA intro";

class WindowDisplay final : public vga::VgaDisplay {
 public:
  // Opens the window, or throws DisplayError with the reason. Without a display (SDL found
  // only its offscreen or dummy drivers and none was asked for) the reason says how to capture
  // the intro instead.
  static std::unique_ptr<WindowDisplay> open(picture::Look look = picture::Look::Sharp);
  ~WindowDisplay() override;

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

  explicit WindowDisplay(picture::Look look);
  void pumpEvents();
  // False when nothing was presented.
  bool present(const platform::Refresh& refresh);
  // Draws the crt look at the letterbox's size; false when it cannot.
  bool presentCrt(const platform::Refresh& refresh, const SDL_Rect& area);
  bool fullScreen() const;
  void showPointer();
  void toggleFullScreen();

  // Declared in the order of making; released in reverse.
  sdl::Session session_;
  sdl::Window window_;
  sdl::Renderer renderer_;
  // Sharp pixels drawn on the CPU at the area's size into a streaming texture that the
  // renderer copies 1:1: software OpenGL spends far more on render targets and filtering.
  picture::RgbImage rgb_;
  picture::RgbImage grown_;
  sdl::Texture sharp_;
  picture::Size sharpSize_;
  picture::Size textureLimit_{4096, 4096};
  // The crt look, drawn at the picture's size in the window, and the texture it goes into.
  picture::Look look_;
  std::optional<picture::CrtLook> crt_;
  sdl::Texture crtTexture_;
  picture::Size crtSize_;
  // The text input that follows Alt+C is its "c", not a key for the intro.
  bool dropText_ = false;

  vga::RefreshClock clock_;
  Clock::time_point start_;
  bool presentRetrace_ = true;
  // Pictures presented, printed on standard error at exit when INTRO_COUNT_PRESENTS is set.
  long presents_ = 0;
  bool countPresents_ = false;
};

}  // namespace display
