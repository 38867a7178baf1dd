#pragma once
// The display of the web page: every refresh is drawn on the page's canvas, keys come from the
// page's key events, and the VGA's refresh clock runs on the page's time. Waiting yields to
// the browser, so the intro's blocking loops run unchanged.
//
// The visitor may pause the clock, step it one refresh at a time or slow it down: only the
// time between refreshes changes, never what the intro computes. Going back to an earlier
// refresh replays the run from its start with the keys typed so far: refreshes before it are
// computed without drawing or waiting, then the clock runs again from there, and the keys
// typed later in the run arrive as they did, until the visitor types one.
//
// With the virtual clock the display keeps no time and takes its keys from a schedule, as the
// headless display does, and it hands the page a digest of every refresh, so that a run in
// the page can be compared refresh by refresh.

#include <cstdint>
#include <optional>
#include <vector>

#include "picture/crt_look.hpp"
#include "vga/kept_refresh.hpp"
#include "vga/refresh_clock.hpp"
#include "vga/vga_display.hpp"

namespace display {

enum class WebClock : std::uint8_t { RealTime, Virtual };

// Thrown out of a run when the visitor asks to go back to an earlier refresh.
struct ReplayWanted {};
// Thrown out of a run when the visitor opens an intro pack: it starts a new run.
struct PackWanted {};

// One line on standard error, which the page keeps as the program's last word on a failure.
void writeErrorLine(std::string_view line);

class WebDisplay final : public vga::VgaDisplay {
 public:
  struct Options {
    WebClock clock = WebClock::RealTime;
    std::vector<vga::ScheduledKey> keys;  // typed by refresh number, with either clock
    // With the real-time clock: refreshes before this one are only computed, not waited for
    // nor drawn; the clock starts at it.
    std::uint64_t replayTo = 0;
  };

  explicit WebDisplay(Options options);

  bool keyWaiting() override;
  void reportFailure(std::string_view message) override;

  // Answers the page's requests that need no new refresh: the shown refresh drawn again (in
  // another look or size) and screenshots. Also called between runs.
  void serviceRequests();

 protected:
  void awaitRefreshTime() override;
  void refreshShown(const platform::Refresh& refresh) override;
  // The screen the run leaves behind is shown, though no refresh follows.
  void endRun(std::uint8_t code) override;

 private:
  bool replaying() const { return refreshCount() < replayTo_; }
  void awaitReplayStep();
  platform::Refresh kept() const { return kept_.view(); }
  void draw(const platform::Refresh& refresh);
  void drawSharp(const platform::Refresh& refresh);
  void drawLook(const platform::Refresh& refresh);
  // `look` is ScreenshotCrt or ScreenshotSharp (web_page.hpp).
  void screenshot(int look);

  WebClock clockKind_;
  std::uint64_t replayTo_;
  vga::RefreshClock clock_;
  // The clock's own time, which stands still while paused and runs slower when slowed down.
  double clockMs_ = 0;
  double lastNowMs_;
  double lastYieldMs_;
  bool presentRetrace_ = true;
  // The retrace the next refresh waits for, once chosen.
  std::optional<vga::RefreshClock::Retrace> waitedFor_;
  // The canvas's ImageData is a view of this memory, so pixels are written once, here.
  std::vector<std::uint8_t> rgba_;
  // The crt look at the canvas's size, made again when that size changes.
  std::optional<picture::CrtLook> crt_;
  std::vector<std::uint8_t> lookRgba_;
  bool lookStale_ = false;  // the kept refresh is not yet on the canvas in the crt look
  // The last refresh shown, to draw it again: the memory the intro draws in has moved on.
  // Undrawn when its retrace came late; a pause draws it.
  vga::KeptRefresh kept_;
  bool keptUndrawn_ = false;
};

}  // namespace display
