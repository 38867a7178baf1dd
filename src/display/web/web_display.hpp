#pragma once
// The display of the web page: every refresh is drawn on the page's canvas, keys come from the
// page's key events, and the 70 Hz refresh clock runs on the page's time. Waiting yields to
// the browser, so the intro's blocking loops run unchanged.
//
// With the virtual clock the display keeps no time and takes its keys from a schedule, as the
// headless display does, and it hands the page a digest of every refresh, so that a run in
// the page can be compared refresh by refresh.

#include <cstdint>
#include <vector>

#include "vga/refresh_clock.hpp"
#include "vga/vga_display.hpp"

namespace display {

enum class WebClock : std::uint8_t { RealTime, Virtual };

class WebDisplay final : public vga::VgaDisplay {
 public:
  struct Options {
    WebClock clock = WebClock::RealTime;
    std::vector<vga::ScheduledKey> keys;  // typed by refresh number with the virtual clock
  };

  explicit WebDisplay(Options options);

  bool keyWaiting() override;
  void reportFailure(std::string_view message) override;

 protected:
  void awaitRefreshTime() override;
  void refreshShown(const platform::Refresh& refresh) override;
  // The screen the run leaves behind is shown, though no refresh follows.
  void endRun(std::uint8_t code) override;

 private:
  void draw(const platform::Refresh& refresh);

  WebClock clockKind_;
  vga::RefreshClock clock_;
  double startMs_;
  bool presentRetrace_ = true;
  // The canvas's ImageData is a view of this memory, so pixels are written once, here.
  std::vector<std::uint8_t> rgba_;
};

// FNV-1a over what a refresh shows, in the order of intro-record's raw records: mode byte,
// pixels, palette.
std::uint32_t refreshDigest(const platform::Refresh& refresh);

}  // namespace display
