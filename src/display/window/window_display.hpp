#pragma once
// The intro in a desktop window through SDL2, paced by the VGA's refresh clock in real time.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "display/display_error.hpp"
#include "display/window/presenter.hpp"
#include "display/window/sdl_handles.hpp"
#include "picture/crt_look.hpp"
#include "picture/image_scale.hpp"
#include "picture/letterbox.hpp"
#include "vga/kept_refresh.hpp"
#include "vga/refresh_clock.hpp"
#include "vga/vga_display.hpp"

union SDL_Event;
struct SDL_KeyboardEvent;

namespace display {

inline constexpr std::string_view WindowName = "VGA intro";

// The window's name, after a pack's title if it has one ("TITLE – VGA intro"), with
// " (paused)" while paused.
std::string windowTitle(std::string_view packTitle, bool paused);

struct WindowSettings {
  picture::Look look = picture::Look::Sharp;
  bool fullScreen = false;  // Alt+Enter still gives the window back
  // The title of the pack played, or empty. UTF-8 without control characters, as the pack
  // reader accepts it and SDL takes it.
  std::string packTitle;
};

class WindowDisplay final : public vga::VgaDisplay {
 public:
  // Opens the window, or throws DisplayError (a PresenterError where nothing can draw in it)
  // with the reason. Without a display (SDL found
  // only its offscreen or dummy drivers and none was asked for) the reason says how to capture
  // the intro instead.
  static std::unique_ptr<WindowDisplay> open(const WindowSettings& settings = {});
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

  explicit WindowDisplay(const WindowSettings& settings);
  void pumpEvents();
  void handleEvent(const SDL_Event& event);
  void handleKeyDown(const SDL_KeyboardEvent& key);
  // A keystroke for the intro, unless the keyboard's buffer is full (display/key_buffer.hpp).
  void typeBufferedKey(std::uint8_t code);
  void pause();
  void resume();
  void setTitle(const std::string& title);
  // Blocks on the window's events until a step is asked for or the pause ends.
  void waitWhilePaused();
  // Draws a refresh into the texture not on the screen and has the renderer start on it; it
  // is presented with the next refresh, so that a software renderer draws it meanwhile.
  // False when nothing was drawn.
  bool draw(const platform::Refresh& refresh);
  void drawCrt(const platform::Refresh& refresh, picture::Size size, picture::PixelTarget target);
  void presentPending();
  // Shows the intro's last refresh at once, the one on the screen or one a late retrace left
  // off it: after a pause, a resize, an expose or a new look.
  void redrawShown();
  void writeScreenshot();
  bool fullScreen() const;
  void showPointer();
  void toggleFullScreen();

  // Declared in the order of making; released in reverse.
  sdl::Session session_;
  sdl::Window window_;
  std::string ownOpenGlNotUsed_;  // why the presenter is SDL's renderer, if it should not be
  // The picture is drawn on the CPU at the area's size, sharp or crt, into a texture that the
  // presenter copies 1:1 or repeats by whole pixels: software OpenGL spends far more on render
  // targets and filtering.
  std::unique_ptr<Presenter> presenter_;
  std::vector<std::uint8_t> pixels_;           // the refresh at its own size
  std::optional<picture::SharpScaler> sharp_;  // kept while the sizes stay
  picture::Rect drawnArea_{};  // where the picture drawn last goes, in an output this large
  picture::Size drawnOutput_{};
  picture::Look look_;
  std::string title_;
  std::string pausedTitle_;
  std::optional<picture::CrtLook> crt_;
  picture::Size crtSize_;
  // The refresh drawn but not yet presented, and the one on the screen: redrawn while paused
  // and written by Print Screen.
  bool pending_ = false;
  vga::KeptRefresh drawn_;
  vga::KeptRefresh shown_;
  // The last refresh that was not drawn (its retrace late, the window hidden), and whether it
  // is newer than the one drawn last.
  vga::KeptRefresh undrawn_;
  bool undrawnNewest_ = false;
  // The text input that follows Alt+C, or a key that ends a pause, is not a key for the intro.
  bool dropText_ = false;

  bool paused_ = false;
  int steps_ = 0;  // refreshes asked for with Pause while paused, not yet shown
  std::string screenshotFolder_;
  unsigned nextScreenshot_ = 1;

  vga::RefreshClock clock_;
  Clock::time_point start_;
  bool presentRetrace_ = true;
  // Pictures presented, printed on standard error at exit when INTRO_COUNT_PRESENTS is set.
  long presents_ = 0;
  bool countPresents_ = false;
};

}  // namespace display
